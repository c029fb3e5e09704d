#include "ChatLines.h"

#include "ChatLinks.h"
#include "DisplayText.h"
#include "IrcFormatting.h"
#include "IrcParsing.h"

namespace irc {

namespace {

const QByteArray B(1, kBold);

ChatReaction Lines(QList<QByteArray> lines, UserListChange users = {}) {
  return ChatReaction{std::move(lines), std::move(users)};
}

QByteArray Bold(const QByteArray& text) { return B + text + B; }

// A piece from the network as UTF-8, decoded on its own: a nick or reason
// in Windows-1252 cannot change how the German words around it are read.
QByteArray Net(const QByteArray& piece) { return displayText(piece).toUtf8(); }

}  // namespace

QList<QByteArray> SplitNames(const QByteArray& commanicks) {
  QList<QByteArray> names = commanicks.split(',');
  if (names.last().isEmpty()) names.removeLast();
  return names;
}

QByteArray FirstStartNick(const QByteArray& loginName, const QByteArray& hostName) {
  return "vo-Ze|" + (loginName.isEmpty() ? hostName.left(15) : loginName);
}

namespace ChatLines {

ChatReaction Connect() { return Lines({"*** Verbindung mit IRC aufgebaut"}); }

ChatReaction Disconnect() {
  return Lines({"*** Verbindung mit IRC unterbrochen", "*** " + QByteArray(58, '-')});
}

ChatReaction Error(quint16 error) { return Lines({"*** Fehler: #" + QByteArray::number(error)}); }

ChatReaction ServerError(const QByteArray& errorString) {
  return Lines({"*** SERVER ERROR: " + Net(errorString)});
}

ChatReaction ServerPing() { return Lines({"*** Server Ping"}); }

ChatReaction Motd(const QByteArray& line, bool endOfMotd) {
  ChatReaction reaction = Lines({"** " + Net(line)});
  if (endOfMotd) {
    reaction.lines << "*** Ende der MOTD" << "*** Joine Channel...";
    reaction.joinChatChannel = true;
  }
  return reaction;
}

ChatReaction NickInUse(const QByteArray& nick) {
  return Lines({"*** Der Nickname " + Net(nick) + " wird bereits benutzt!"});
}

ChatReaction ChannelMsg(const QByteArray& nick, const QByteArray& content, const QByteArray& ownNick) {
  ChatReaction reaction = Lines({Bold(Net(nick)) + " > " + Net(content)});
  const QString own = displayText(ownNick);
  reaction.namesUser = displayText(nick).compare(own, Qt::CaseInsensitive) != 0 &&
                       NamesNick(PlainText(displayLine(content)), own);
  return reaction;
}

ChatReaction Notice(const QByteArray& nick, const QByteArray& content) {
  return Lines({"** " + Bold(Net(nick)) + " -> " + Net(content)});
}

ChatReaction Join(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel) {
  return Lines({"** " + Net(channel) + ": " + Bold(Net(nickname)) + " (" + Net(hostname) + ") ist beigetreten"},
               UserListChange::Adding({nickname}));
}

ChatReaction Joined(const QByteArray& channel) {
  return Lines({"** Channel " + Net(channel) + " beigetreten!"}, UserListChange::Clearing());
}

ChatReaction Part(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel,
                  const QByteArray& reason) {
  return Lines({"** " + Bold(Net(nickname)) + " (" + Net(hostname) + ") verl\xc3\xa4sst " + Net(channel) + "! (" +
                Net(reason) + ")"},
               UserListChange::Removing(nickname));
}

ChatReaction Parted(const QByteArray& channel) {
  return Lines({"*** Channel " + Bold(Net(channel)) + " verlassen!"});
}

ChatReaction Quit(const QByteArray& nickname, const QByteArray& reason) {
  return Lines({"** " + Bold(Net(nickname)) + " hat IRC verlassen! (" + Net(reason) + ")"},
               UserListChange::Removing(nickname));
}

ChatReaction Kick(const QByteArray& victim, const QByteArray& nickname, const QByteArray& channel,
                  const QByteArray& reason) {
  return Lines(
      {"** " + Net(victim) + " aus Channel " + Net(channel) + " gekickt (" + Net(reason) + ") - " + Net(nickname)});
}

ChatReaction Kicked(const QByteArray& nickname, const QByteArray& channel, const QByteArray& reason) {
  return Lines(
      {"** Sie wurden von " + Net(nickname) + " aus Channel " + Net(channel) + " gekickt (" + Net(reason) + ")"});
}

ChatReaction Names(const QByteArray& commanicks, const QByteArray& channel) {
  ChatReaction reaction =
      Lines({"*** " + Bold(Net(channel)) + ": " + Net(commanicks)}, UserListChange::Adding(SplitNames(commanicks)));
  reaction.focusInput = true;
  return reaction;
}

ChatReaction NickChange(const QByteArray& oldnick, const QByteArray& newnick) {
  return Lines({"*** " + Bold(Net(oldnick)) + " hei\xc3\x9ft jetzt " + Bold(Net(newnick))},
               UserListChange::Renaming(oldnick, newnick));
}

ChatReaction Topic(const QByteArray& channel, const QByteArray& nick, const QByteArray& topic) {
  return Lines({"** " + Net(channel) + " | " + Bold("Thema: ") + Net(topic) + kColor,
                "** " + Net(channel) + " | " + Bold("Thema von : ") + Net(nick)});
}

ChatReaction Mode(const QByteArray& nickname, const QByteArray& destination, const QByteArray& mode) {
  return Lines({"** " + Bold(Net(nickname)) + " | " + Net(destination) + " | " + Net(mode)});
}

ChatReaction List(const QByteArray& channelName, const QByteArray& topic, int users) {
  return Lines({"*** " + Bold(Net(channelName)) + ": " + Net(topic) + "(" + QByteArray::number(users) + " Chatter)"});
}

ChatReaction Whois(const QByteArray& info, bool endOfWhois) {
  ChatReaction reaction = Lines({"**WhoIs|" + Net(info)});
  if (endOfWhois) reaction.lines << "**WhoIs|" + QByteArray(43, '-');
  return reaction;
}

ChatReaction Invite(const QByteArray& from, const QByteArray& channel) {
  return Lines({"** Einlandung von " + Net(from) + " nach Channel " + Net(channel) + " erhalten!"});
}

ChatReaction LoggedIn(const QByteArray& account) { return Lines({"*** Beim Server angemeldet als " + Net(account)}); }

ChatReaction LoginFailed(int numeric) {
  if (numeric == 0) return Lines({"*** Der Server bietet keine Anmeldung an, weiter ohne Konto"});
  return Lines({"*** Anmeldung beim Server fehlgeschlagen, weiter ohne Konto"});
}

ChatReaction Server(const QByteArray& line, bool debugOutput, const QByteArray& chatChannel) {
  ChatReaction reaction;
  if (debugOutput) reaction.lines << "*** SERVER: " + Net(line);
  // The engine reports channel actions nowhere else; only a real CTCP
  // ACTION to the chat's channel is one.
  const IrcLine parsed = TokenizeLine(line);
  static const QByteArray kAction = QByteArray(1, '\x01') + "ACTION ";
  if (parsed.command.toUpper() == "PRIVMSG" && parsed.first.compare(chatChannel, Qt::CaseInsensitive) == 0 &&
      parsed.trailing.startsWith(kAction)) {
    reaction.lines << "** " + Net(ExtractNick(parsed.prefix)) + " " + Net(CtcpText(parsed.trailing).mid(7));
  }
  return reaction;
}

QByteArray Banner() {
  return kColor + QByteArray("3,8daVozazu ") + kBold + "software" + kColor + "4,15IRC-Client";
}

}  // namespace ChatLines

}  // namespace irc
