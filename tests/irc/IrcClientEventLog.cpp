/*
 * Keeps a running record of an IrcClient's events as text. The constructor assigns a lambda to
 * every handler, and each lambda passes its name and arguments to add, which appends one
 * "Name(arg|arg)" string to all. The query methods only read all: events leaves out the Server
 * entries, serverLines returns just their text, count matches by prefix and has matches a whole
 * entry. Building the log replaces any handlers set on the engine before it, and a handler
 * assigned afterwards replaces the log's entry for that event.
 */
#include "IrcClientEventLog.h"

#include <algorithm>

namespace {
// Renders the end-of-reply booleans, so the last MOTD line is logged as "MOTD(line|true)".
QByteArray flag(bool value) { return value ? "true" : "false"; }
}  // namespace

// Each lambda captures this, so the log must stay alive as long as the engine can still fire an
// event.
IrcClientEventLog::IrcClientEventLog(IrcClient& e) {
  e.onConnect = [this] { add("Connect", {}); };
  e.onDisconnect = [this] { add("Disconnect", {}); };
  // Only the numeric code is kept, not the socket pointer; for example, sending while not
  // connected logs "Error(10057)".
  e.onError = [this](AsyncSocket*, quint16 error) { add("Error", {QByteArray::number(error)}); };
  e.onStarted = [this] { add("Started", {}); };
  e.onServer = [this](const QByteArray& command) { add("Server", {command}); };
  e.onServerPing = [this] { add("ServerPing", {}); };
  e.onServerError = [this](const QByteArray& s) { add("ServerError", {s}); };
  e.onNotice = [this](const QByteArray& n, const QByteArray& c) { add("Notice", {n, c}); };
  e.onMotd = [this](const QByteArray& l, bool end) { add("MOTD", {l, flag(end)}); };
  e.onNickInUse = [this](const QByteArray& n) { add("NickInUse", {n}); };
  e.onChannelMsg = [this](const QByteArray& ch, const QByteArray& c, const QByteArray& n, const QByteArray& i,
                          const QByteArray& m) {
    add("ChannelMsg", {ch, c, n, i, m});
  };
  e.onPrivMsg = [this](const QByteArray& n, const QByteArray& i, const QByteArray& m, const QByteArray& c) {
    add("PrivMsg", {n, i, m, c});
  };
  e.onAction = [this](const QByteArray& f, const QByteArray& c, const QByteArray& d) { add("Action", {f, c, d}); };
  e.onCtcp = [this](const QByteArray& f, const QByteArray& c, const QByteArray& d) { add("Ctcp", {f, c, d}); };
  e.onDccChat = [this](const QByteArray& n, const QByteArray& p, const QByteArray& a) { add("DCCChat", {n, p, a}); };
  e.onDccFileReceive = [this](const QByteArray& n, const QByteArray& p, const QByteArray& a, const QByteArray& f,
                              const QByteArray& s) {
    add("DCCFileReceive", {n, p, a, f, s});
  };
  e.onJoin = [this](const QByteArray& n, const QByteArray& h, const QByteArray& c) { add("Join", {n, h, c}); };
  e.onJoined = [this](const QByteArray& c) { add("Joined", {c}); };
  e.onPart = [this](const QByteArray& n, const QByteArray& h, const QByteArray& c, const QByteArray& r) {
    add("Part", {n, h, c, r});
  };
  e.onParted = [this](const QByteArray& c) { add("Parted", {c}); };
  e.onQuit = [this](const QByteArray& n, const QByteArray& r) { add("Quit", {n, r}); };
  e.onKick = [this](const QByteArray& v, const QByteArray& n, const QByteArray& c, const QByteArray& r) {
    add("Kick", {v, n, c, r});
  };
  e.onKicked = [this](const QByteArray& n, const QByteArray& c, const QByteArray& r) { add("Kicked", {n, c, r}); };
  e.onTopic = [this](const QByteArray& c, const QByteArray& n, const QByteArray& t) { add("Topic", {c, n, t}); };
  e.onMode = [this](const QByteArray& n, const QByteArray& d, const QByteArray& m) { add("Mode", {n, d, m}); };
  e.onNames = [this](const QByteArray& n, const QByteArray& c) { add("Names", {n, c}); };
  // The user count is written as decimal text, so a list entry reads like
  // "List(#c|topic|5|false)".
  e.onList = [this](const QByteArray& c, const QByteArray& t, int u, bool end) {
    add("List", {c, t, QByteArray::number(u), flag(end)});
  };
  e.onWhois = [this](const QByteArray& i, bool end) { add("Whois", {i, flag(end)}); };
  e.onWho = [this](const QByteArray& i, bool end) { add("Who", {i, flag(end)}); };
  e.onNickChange = [this](const QByteArray& o, const QByteArray& n) { add("NickChange", {o, n}); };
  e.onNickChanged = [this](const QByteArray& n, const QByteArray& o) { add("NickChanged", {n, o}); };
  e.onInvite = [this](const QByteArray& f, const QByteArray& c) { add("Invite", {f, c}); };
  e.onLoggedIn = [this](const QByteArray& a) { add("LoggedIn", {a}); };
  e.onLoginFailed = [this](int n) { add("LoginFailed", {QByteArray::number(n)}); };
  e.onTlsError = [this](quint16 error, const QByteArray& reason) {
    add("TlsError", {QByteArray::number(error), reason});
  };
}

// Arguments are joined unescaped in the order given: add("Join", {"n", "u@h", "#c"}) gives
// "Join(n|u@h|#c)", and an empty list gives "Connect()".
void IrcClientEventLog::add(const char* name, std::initializer_list<QByteArray> args) {
  std::string text = name;
  text += '(';
  // Keeps the separator away from the front, so a single argument produces no '|'.
  bool first = true;
  for (const QByteArray& arg : args) {
    if (!first) text += '|';
    text += arg.toStdString();
    first = false;
  }
  text += ')';
  all.push_back(std::move(text));
}

std::vector<std::string> IrcClientEventLog::events() const {
  std::vector<std::string> result;
  // rfind(prefix, 0) only tries a match at position 0, so it works as a starts-with test, and
  // every entry that does not begin with "Server(" is copied.
  std::copy_if(all.begin(), all.end(), std::back_inserter(result),
               [](const std::string& e) { return e.rfind("Server(", 0) != 0; });
  return result;
}

std::vector<std::string> IrcClientEventLog::serverLines() const {
  std::vector<std::string> result;
  for (const std::string& e : all) {
    // Cuts off the 7 characters of "Server(" and the closing ')': "Server(PING :x)" has 15
    // characters, so substr(7, 7) gives "PING :x".
    if (e.rfind("Server(", 0) == 0) result.push_back(e.substr(7, e.size() - 8));
  }
  return result;
}

// Matches by prefix, so count("LoginFailed(") counts failures with any numeric, and a result of 0
// means no such event was recorded.
int IrcClientEventLog::count(const std::string& start) const {
  return static_cast<int>(
      std::count_if(all.begin(), all.end(), [&](const std::string& e) { return e.rfind(start, 0) == 0; }));
}

// Needs the whole text to be equal, arguments included; "LoginFailed(0)" does not match
// "LoginFailed(904)".
bool IrcClientEventLog::has(const std::string& event) const {
  return std::find(all.begin(), all.end(), event) != all.end();
}
