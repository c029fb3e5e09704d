/*
 * Builds the chat window's reaction to each IRC engine event: the lines to write, the user-list
 * change and a few flags. Every piece that comes from the network passes through net, which
 * decodes it on its own. Fixed text and bold codes are joined around those pieces as bytes. The
 * helper lines pairs the lines with a UserListChange: join, joined, part, quit, names and
 * nickChange fill it, and kick leaves it empty. motd, names and channelMsg set the flags the
 * window acts on, and server parses raw lines to surface channel actions.
 */
#include "ChatLines.h"

#include "ChatLinks.h"
#include "DisplayText.h"
#include "IrcFormatting.h"
#include "IrcParsing.h"

namespace irc {

namespace {

// A one-byte array holding the bold code, so bold() can wrap text in it by concatenation.
const QByteArray B(1, kBold);

// users defaults to an empty change: nothing cleared, removed or added.
ChatReaction lines(QList<QByteArray> lines, UserListChange users = {}) {
  return ChatReaction{std::move(lines), std::move(users)};
}

QByteArray bold(const QByteArray& text) { return B + text + B; }

// A piece from the network as UTF-8, decoded on its own: a nick or reason
// in Windows-1252 cannot change how the German words around it are read.
QByteArray net(const QByteArray& piece) { return displayText(piece).toUtf8(); }

}  // namespace

QList<QByteArray> splitNames(const QByteArray& commanicks) {
  QList<QByteArray> names = commanicks.split(',');
  // Only one trailing empty piece is dropped: "a,b," gives a and b, "a,,b" keeps its empty middle
  // name, and "" gives an empty list, because split yields one empty piece, which is then removed.
  if (names.last().isEmpty()) names.removeLast();
  return names;
}

QByteArray firstStartNick(const QByteArray& loginName, const QByteArray& hostName) {
  // The host name is cut to 15 bytes; the login name is used whole.
  return "vo-Ze|" + (loginName.isEmpty() ? hostName.left(15) : loginName);
}

namespace ChatLines {

ChatReaction connect() { return lines({"*** Verbindung mit IRC aufgebaut"}); }

// The notice is followed by a rule of 58 dashes.
ChatReaction disconnect() { return lines({"*** Verbindung mit IRC unterbrochen", "*** " + QByteArray(58, '-')}); }

ChatReaction error(quint16 error) { return lines({"*** Fehler: #" + QByteArray::number(error)}); }

ChatReaction serverError(const QByteArray& errorString) { return lines({"*** SERVER ERROR: " + net(errorString)}); }

ChatReaction serverPing() { return lines({"*** Server Ping"}); }

ChatReaction motd(const QByteArray& line, bool endOfMotd) {
  // Each MOTD line is written after "** "; endOfMotd adds the closing lines and asks the window to
  // join the chat channel.
  ChatReaction reaction = lines({"** " + net(line)});
  if (endOfMotd) {
    reaction.lines << "*** Ende der MOTD"
                   << "*** Joine Channel...";
    reaction.joinChatChannel = true;
  }
  return reaction;
}

ChatReaction nickInUse(const QByteArray& nick) {
  return lines({"*** Der Nickname " + net(nick) + " wird bereits benutzt!"});
}

ChatReaction channelMsg(const QByteArray& nick, const QByteArray& content, const QByteArray& ownNick) {
  ChatReaction reaction = lines({bold(net(nick)) + " > " + net(content)});
  // The sender and own nick are compared as decoded text ignoring case, so the user's own lines
  // never set namesUser. Otherwise the content, with formatting stripped by displayLine and then
  // plainText, is searched for the nick as a whole word.
  const QString own = displayText(ownNick);
  reaction.namesUser = displayText(nick).compare(own, Qt::CaseInsensitive) != 0 &&
                       namesNick(plainText(displayLine(content)), own);
  return reaction;
}

ChatReaction notice(const QByteArray& nick, const QByteArray& content) {
  return lines({"** " + bold(net(nick)) + " -> " + net(content)});
}

ChatReaction join(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel) {
  // The nick is added in raw bytes, not decoded, so list entries compare against server bytes.
  return lines({"** " + net(channel) + ": " + bold(net(nickname)) + " (" + net(hostname) + ") ist beigetreten"},
               UserListChange::adding({nickname}));
}

ChatReaction joined(const QByteArray& channel) {
  // The user's own join clears the whole list.
  return lines({"** Channel " + net(channel) + " beigetreten!"}, UserListChange::clearing());
}

ChatReaction part(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel,
                  const QByteArray& reason) {
  // The raw nick is removed, matched by ChatUserList::remove.
  return lines({"** " + bold(net(nickname)) + " (" + net(hostname) + ") verl\xc3\xa4sst " + net(channel) + "! (" +
                net(reason) + ")"},
               UserListChange::removing(nickname));
}

ChatReaction parted(const QByteArray& channel) { return lines({"*** Channel " + bold(net(channel)) + " verlassen!"}); }

ChatReaction quit(const QByteArray& nickname, const QByteArray& reason) {
  return lines({"** " + bold(net(nickname)) + " hat IRC verlassen! (" + net(reason) + ")"},
               UserListChange::removing(nickname));
}

ChatReaction kick(const QByteArray& victim, const QByteArray& nickname, const QByteArray& channel,
                  const QByteArray& reason) {
  // A kick writes a line but leaves the user list unchanged.
  return lines(
      {"** " + net(victim) + " aus Channel " + net(channel) + " gekickt (" + net(reason) + ") - " + net(nickname)});
}

ChatReaction kicked(const QByteArray& nickname, const QByteArray& channel, const QByteArray& reason) {
  return lines(
      {"** Sie wurden von " + net(nickname) + " aus Channel " + net(channel) + " gekickt (" + net(reason) + ")"});
}

ChatReaction names(const QByteArray& commanicks, const QByteArray& channel) {
  ChatReaction reaction =
      lines({"*** " + bold(net(channel)) + ": " + net(commanicks)}, UserListChange::adding(splitNames(commanicks)));
  reaction.focusInput = true;
  return reaction;
}

ChatReaction nickChange(const QByteArray& oldnick, const QByteArray& newnick) {
  // Renaming removes the old nick and then adds the new one, so the list re-sorts it.
  return lines({"*** " + bold(net(oldnick)) + " hei\xc3\x9ft jetzt " + bold(net(newnick))},
               UserListChange::renaming(oldnick, newnick));
}

ChatReaction topic(const QByteArray& channel, const QByteArray& nick, const QByteArray& topic) {
  return lines({"** " + net(channel) + " | " + bold("Thema: ") + net(topic) + kColor,
                "** " + net(channel) + " | " + bold("Thema von : ") + net(nick)});
}

ChatReaction mode(const QByteArray& nickname, const QByteArray& destination, const QByteArray& mode) {
  return lines({"** " + bold(net(nickname)) + " | " + net(destination) + " | " + net(mode)});
}

ChatReaction list(const QByteArray& channelName, const QByteArray& topic, int users) {
  return lines({"*** " + bold(net(channelName)) + ": " + net(topic) + "(" + QByteArray::number(users) + " Chatter)"});
}

ChatReaction whois(const QByteArray& info, bool endOfWhois) {
  ChatReaction reaction = lines({"**WhoIs|" + net(info)});
  // The last whois line adds a rule of 43 dashes.
  if (endOfWhois) reaction.lines << "**WhoIs|" + QByteArray(43, '-');
  return reaction;
}

ChatReaction invite(const QByteArray& from, const QByteArray& channel) {
  return lines({"** Einlandung von " + net(from) + " nach Channel " + net(channel) + " erhalten!"});
}

ChatReaction loggedIn(const QByteArray& account) { return lines({"*** Beim Server angemeldet als " + net(account)}); }

ChatReaction loginFailed(int numeric) {
  // Any non-zero numeric gives the same failure line; the number itself is not shown.
  if (numeric == 0) return lines({"*** Der Server bietet keine Anmeldung an, weiter ohne Konto"});
  return lines({"*** Anmeldung beim Server fehlgeschlagen, weiter ohne Konto"});
}

ChatReaction server(const QByteArray& line, bool debugOutput, const QByteArray& chatChannel) {
  ChatReaction reaction;
  // The raw line is written only with debugOutput on; the action check below runs either way.
  if (debugOutput) reaction.lines << "*** SERVER: " + net(line);
  // The engine reports channel actions nowhere else; only a real CTCP
  // ACTION to the chat's channel is one.
  const IrcLine parsed = tokenizeLine(line);
  static const QByteArray kAction = QByteArray(1, '\x01') + "ACTION ";
  // The command is compared in upper case and the target ignoring case; the trailing part must
  // begin with the delimiter byte followed by "ACTION ".
  if (parsed.command.toUpper() == "PRIVMSG" && parsed.first.compare(chatChannel, Qt::CaseInsensitive) == 0 &&
      parsed.trailing.startsWith(kAction)) {
    // mid(7) drops seven bytes, the length of "ACTION ", from ctcpText's result, and the remainder
    // follows the sender's nick.
    reaction.lines << "** " + net(extractNick(parsed.prefix)) + " " + net(ctcpText(parsed.trailing).mid(7));
  }
  return reaction;
}

// Colour codes here carry a foreground,background pair, such as 3 on 8, which parseColorCodes
// reads.
QByteArray banner() { return kColor + QByteArray("3,8daVozazu ") + kBold + "software" + kColor + "4,15IRC-Client"; }

}  // namespace ChatLines

}  // namespace irc
