// What the chat window does for each event of the IRC engine: the lines it
// writes (UTF-8 before formatting: each piece from the network decoded on
// its own) and how its user list changes. One function per event, so the
// window only carries the reaction out.
#pragma once

#include <QByteArray>
#include <QList>

namespace irc {

struct UserListChange {
  bool clear = false;
  QList<QByteArray> remove;  // taken out first
  QList<QByteArray> add;
  bool operator==(const UserListChange&) const = default;

  static UserListChange clearing() { return {true, {}, {}}; }
  static UserListChange adding(QList<QByteArray> names) { return {false, {}, std::move(names)}; }
  static UserListChange removing(const QByteArray& name) { return {false, {name}, {}}; }
  static UserListChange renaming(const QByteArray& from, const QByteArray& to) { return {false, {from}, {to}}; }
};

struct ChatReaction {
  QList<QByteArray> lines;
  UserListChange users;
  bool joinChatChannel = false;  // join chatChannel now
  bool focusInput = false;       // move the focus to the input line (when shown)
  bool namesUser = false;        // another user's channel line names the user's nick
};

namespace ChatLines {

ChatReaction connect();
ChatReaction disconnect();
ChatReaction error(quint16 error);
ChatReaction serverError(const QByteArray& errorString);
ChatReaction serverPing();
ChatReaction motd(const QByteArray& line, bool endOfMotd);
ChatReaction nickInUse(const QByteArray& nick);
// ownNick: the user's nick, which the line may name (namesNick).
ChatReaction channelMsg(const QByteArray& nick, const QByteArray& content, const QByteArray& ownNick);
ChatReaction notice(const QByteArray& nick, const QByteArray& content);
ChatReaction join(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel);
ChatReaction joined(const QByteArray& channel);
ChatReaction part(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel,
                  const QByteArray& reason);
ChatReaction parted(const QByteArray& channel);
ChatReaction quit(const QByteArray& nickname, const QByteArray& reason);
ChatReaction kick(const QByteArray& victim, const QByteArray& nickname, const QByteArray& channel,
                  const QByteArray& reason);
ChatReaction kicked(const QByteArray& nickname, const QByteArray& channel, const QByteArray& reason);
ChatReaction names(const QByteArray& commanicks, const QByteArray& channel);
// Another user's nick change and the chat's own share one template.
ChatReaction nickChange(const QByteArray& oldnick, const QByteArray& newnick);
ChatReaction topic(const QByteArray& channel, const QByteArray& nick, const QByteArray& topic);
ChatReaction mode(const QByteArray& nickname, const QByteArray& destination, const QByteArray& mode);
ChatReaction list(const QByteArray& channelName, const QByteArray& topic, int users);
ChatReaction whois(const QByteArray& info, bool endOfWhois);
ChatReaction invite(const QByteArray& from, const QByteArray& channel);
ChatReaction loggedIn(const QByteArray& account);
// numeric 0: the server offers no login; the chat goes on without one.
ChatReaction loginFailed(int numeric);
// A raw server line: shown as it is with debug output on; a CTCP action
// sent to chatChannel is written as an action line.
ChatReaction server(const QByteArray& line, bool debugOutput, const QByteArray& chatChannel);

// The banner written when the window is made.
QByteArray banner();

}  // namespace ChatLines

// The nick of the first start: "vo-Ze|" + the login name, or + the host name
// (at most 15 characters) when the login name is empty.
QByteArray firstStartNick(const QByteArray& loginName, const QByteArray& hostName);

// Names reply: the names between commas, empty ones included, and the rest
// after the last comma unless it is empty.
QList<QByteArray> splitNames(const QByteArray& commanicks);

}  // namespace irc
