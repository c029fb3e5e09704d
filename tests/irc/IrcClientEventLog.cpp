#include "IrcClientEventLog.h"

#include <algorithm>

namespace {
QByteArray Flag(bool value) { return value ? "true" : "false"; }
}  // namespace

IrcClientEventLog::IrcClientEventLog(IrcClient& e) {
  e.OnConnect = [this] { add("Connect", {}); };
  e.OnDisconnect = [this] { add("Disconnect", {}); };
  e.OnError = [this](AsyncSocket*, quint16 Error) { add("Error", {QByteArray::number(Error)}); };
  e.OnStarted = [this] { add("Started", {}); };
  e.OnServer = [this](const QByteArray& command) { add("Server", {command}); };
  e.OnServerPing = [this] { add("ServerPing", {}); };
  e.OnServerError = [this](const QByteArray& s) { add("ServerError", {s}); };
  e.OnNotice = [this](const QByteArray& n, const QByteArray& c) { add("Notice", {n, c}); };
  e.OnMOTD = [this](const QByteArray& l, bool end) { add("MOTD", {l, Flag(end)}); };
  e.OnNickInUse = [this](const QByteArray& n) { add("NickInUse", {n}); };
  e.OnChannelMsg = [this](const QByteArray& ch, const QByteArray& c, const QByteArray& n,
                          const QByteArray& i, const QByteArray& m) {
    add("ChannelMsg", {ch, c, n, i, m});
  };
  e.OnPrivMsg = [this](const QByteArray& n, const QByteArray& i, const QByteArray& m,
                       const QByteArray& c) { add("PrivMsg", {n, i, m, c}); };
  e.OnAction = [this](const QByteArray& f, const QByteArray& c, const QByteArray& d) {
    add("Action", {f, c, d});
  };
  e.OnCtcp = [this](const QByteArray& f, const QByteArray& c, const QByteArray& d) {
    add("Ctcp", {f, c, d});
  };
  e.OnDCCChat = [this](const QByteArray& n, const QByteArray& p, const QByteArray& a) {
    add("DCCChat", {n, p, a});
  };
  e.OnDCCFileReceive = [this](const QByteArray& n, const QByteArray& p, const QByteArray& a,
                              const QByteArray& f, const QByteArray& s) {
    add("DCCFileReceive", {n, p, a, f, s});
  };
  e.OnJoin = [this](const QByteArray& n, const QByteArray& h, const QByteArray& c) {
    add("Join", {n, h, c});
  };
  e.OnJoined = [this](const QByteArray& c) { add("Joined", {c}); };
  e.OnPart = [this](const QByteArray& n, const QByteArray& h, const QByteArray& c,
                    const QByteArray& r) { add("Part", {n, h, c, r}); };
  e.OnParted = [this](const QByteArray& c) { add("Parted", {c}); };
  e.OnQuit = [this](const QByteArray& n, const QByteArray& r) { add("Quit", {n, r}); };
  e.OnKick = [this](const QByteArray& v, const QByteArray& n, const QByteArray& c,
                    const QByteArray& r) { add("Kick", {v, n, c, r}); };
  e.OnKicked = [this](const QByteArray& n, const QByteArray& c, const QByteArray& r) {
    add("Kicked", {n, c, r});
  };
  e.OnTopic = [this](const QByteArray& c, const QByteArray& n, const QByteArray& t) {
    add("Topic", {c, n, t});
  };
  e.OnMode = [this](const QByteArray& n, const QByteArray& d, const QByteArray& m) {
    add("Mode", {n, d, m});
  };
  e.OnNames = [this](const QByteArray& n, const QByteArray& c) { add("Names", {n, c}); };
  e.OnList = [this](const QByteArray& c, const QByteArray& t, int u, bool end) {
    add("List", {c, t, QByteArray::number(u), Flag(end)});
  };
  e.OnWhois = [this](const QByteArray& i, bool end) { add("Whois", {i, Flag(end)}); };
  e.OnWho = [this](const QByteArray& i, bool end) { add("Who", {i, Flag(end)}); };
  e.OnNickChange = [this](const QByteArray& o, const QByteArray& n) { add("NickChange", {o, n}); };
  e.OnNickChanged = [this](const QByteArray& n, const QByteArray& o) { add("NickChanged", {n, o}); };
  e.OnInvite = [this](const QByteArray& f, const QByteArray& c) { add("Invite", {f, c}); };
  e.OnLoggedIn = [this](const QByteArray& a) { add("LoggedIn", {a}); };
  e.OnLoginFailed = [this](int n) { add("LoginFailed", {QByteArray::number(n)}); };
  e.OnTlsError = [this](quint16 Error, const QByteArray& Reason) {
    add("TlsError", {QByteArray::number(Error), Reason});
  };
}

void IrcClientEventLog::add(const char* name, std::initializer_list<QByteArray> args) {
  std::string text = name;
  text += '(';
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
  std::copy_if(all.begin(), all.end(), std::back_inserter(result),
               [](const std::string& e) { return e.rfind("Server(", 0) != 0; });
  return result;
}

std::vector<std::string> IrcClientEventLog::serverLines() const {
  std::vector<std::string> result;
  for (const std::string& e : all) {
    if (e.rfind("Server(", 0) == 0) result.push_back(e.substr(7, e.size() - 8));
  }
  return result;
}

int IrcClientEventLog::count(const std::string& start) const {
  return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& e) {
    return e.rfind(start, 0) == 0;
  }));
}

bool IrcClientEventLog::has(const std::string& event) const {
  return std::find(all.begin(), all.end(), event) != all.end();
}
