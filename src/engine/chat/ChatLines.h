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

  static UserListChange Clearing() { return {true, {}, {}}; }
  static UserListChange Adding(QList<QByteArray> names) { return {false, {}, std::move(names)}; }
  static UserListChange Removing(const QByteArray& name) { return {false, {name}, {}}; }
  static UserListChange Renaming(const QByteArray& from, const QByteArray& to) { return {false, {from}, {to}}; }
};

struct ChatReaction {
  QList<QByteArray> lines;
  UserListChange users;
  bool joinChatChannel = false;  // join ChatChannel now
  bool focusInput = false;       // move the focus to the input line (when shown)
  bool namesUser = false;        // another user's channel line names the user's nick
};

namespace ChatLines {

ChatReaction Connect();
ChatReaction Disconnect();
ChatReaction Error(quint16 error);
ChatReaction ServerError(const QByteArray& errorString);
ChatReaction ServerPing();
ChatReaction Motd(const QByteArray& line, bool endOfMotd);
ChatReaction NickInUse(const QByteArray& nick);
// ownNick: the user's nick, which the line may name (NamesNick).
ChatReaction ChannelMsg(const QByteArray& nick, const QByteArray& content, const QByteArray& ownNick);
ChatReaction Notice(const QByteArray& nick, const QByteArray& content);
ChatReaction Join(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel);
ChatReaction Joined(const QByteArray& channel);
ChatReaction Part(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel,
                  const QByteArray& reason);
ChatReaction Parted(const QByteArray& channel);
ChatReaction Quit(const QByteArray& nickname, const QByteArray& reason);
ChatReaction Kick(const QByteArray& victim, const QByteArray& nickname, const QByteArray& channel,
                  const QByteArray& reason);
ChatReaction Kicked(const QByteArray& nickname, const QByteArray& channel, const QByteArray& reason);
ChatReaction Names(const QByteArray& commanicks, const QByteArray& channel);
// Another user's nick change and the chat's own share one template.
ChatReaction NickChange(const QByteArray& oldnick, const QByteArray& newnick);
ChatReaction Topic(const QByteArray& channel, const QByteArray& nick, const QByteArray& topic);
ChatReaction Mode(const QByteArray& nickname, const QByteArray& destination, const QByteArray& mode);
ChatReaction List(const QByteArray& channelName, const QByteArray& topic, int users);
ChatReaction Whois(const QByteArray& info, bool endOfWhois);
ChatReaction Invite(const QByteArray& from, const QByteArray& channel);
ChatReaction LoggedIn(const QByteArray& account);
// numeric 0: the server offers no login; the chat goes on without one.
ChatReaction LoginFailed(int numeric);
// A raw server line: shown as it is with debug output on; a CTCP action
// sent to chatChannel is written as an action line.
ChatReaction Server(const QByteArray& line, bool debugOutput, const QByteArray& chatChannel);

// The banner written when the window is made.
QByteArray Banner();

}  // namespace ChatLines

// The nick of the first start: "vo-Ze|" + the login name, or + the host name
// (at most 15 characters) when the login name is empty.
QByteArray FirstStartNick(const QByteArray& loginName, const QByteArray& hostName);

// Names reply: the names between commas, empty ones included, and the rest
// after the last comma unless it is empty.
QList<QByteArray> SplitNames(const QByteArray& commanicks);

}  // namespace irc
