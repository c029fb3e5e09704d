#include "IrcClient.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>

#include "ClientSocket.h"
#include "IrcCapabilities.h"
#include "IrcParsing.h"
#include "SocketResolver.h"

using namespace irc;

namespace {

constexpr char kCtcp = '\x01';
const QByteArray kDefaultPort = "6667";
const QByteArray kFingerReply = "FINGER Are you trying to seduce me? - Perv!";
const QByteArray kClientInfoReply = "CLIENTINFO Daveda engine 2 0 - IRC component for Qt 6";
const QByteArray kQuitDefault = "powered by RurudE ZUZ";
constexpr int kSocketNotConnected = 10057;
// How long a forced disconnect waits in the background for the server to
// take the last lines (the farewell PART) and close its side.
constexpr int kCloseBoundMs = 1000;

template <class Event, class... Args>
void Fire(const Event& event, Args&&... args) {
  if (event) event(std::forward<Args>(args)...);
}

// Holds a line's server time while its events run.
class LineTimeScope {
 public:
  LineTimeScope(std::optional<QDateTime>& slot, std::optional<QDateTime> time) : slot_(slot) {
    slot_ = std::move(time);
  }
  ~LineTimeScope() { slot_.reset(); }
  LineTimeScope(const LineTimeScope&) = delete;
  LineTimeScope& operator=(const LineTimeScope&) = delete;

 private:
  std::optional<QDateTime>& slot_;
};

int NextClientNumber() {
  static int count = 0;
  return ++count;
}

}  // namespace

IrcClient::IrcClient(QObject* AOwner) : QObject(AOwner) {
  // No server until the owner names one: Connect then does nothing.
  IrcPort = kDefaultPort;
  IrcNick = "Daveda" + QByteArray::number(QRandomGenerator::global()->bounded(999));
  IrcName = "IRC Component";
  IrcUser = "Daveda";
  VersionReply = "Daveda - v2.0";
  FClock.start();

  FClient = new ClientSocket(this);
  FClient->setObjectName(QStringLiteral("Client%1").arg(NextClientNumber()));
  FClient->OnDataAvailable = [this](AsyncSocket*, quint16) { ClientDataAvailable(); };
  FClient->OnSessionConnected = [this](AsyncSocket*, quint16 Error) {
    SessionConnected(Error);
  };
  FClient->OnSessionClosed = [this](AsyncSocket*, quint16) { SessionClosed(); };
  FClient->OnError = [this](AsyncSocket*) { SocketError(); };
  FClient->OnTlsError = [this](AsyncSocket*, int Error, const QString& Msg) {
    Fire(OnTlsError, static_cast<quint16>(Error), Msg.toUtf8());
  };
  FClient->OnBgException = [this](AsyncSocket* Sender, const std::exception& E,
                                  bool& CanClose) { Fire(OnBgException, Sender, E, CanClose); };
  FClient->SetLineMode(true);
  FClient->SetLineEnd("\n");
  FClient->SetLineEcho(false);
  FClient->SetLineEdit(false);
  FClient->SetProto("tcp");
  FClient->SetPort(IrcPort);
  FClient->SetAddr(IrcServer);
  FClient->SetSocksServer(SocksServer);
  FClient->SetSocksPort(socksPort);
  FClient->SetSocksPassword(SocksPassword);
}

IrcClient::~IrcClient() {
  // Free the sockets while the engine is whole: closing them must not call
  // back into a half-destroyed engine.
  qDeleteAll(findChildren<ClientSocket*>(Qt::FindDirectChildrenOnly));
}

void IrcClient::Loaded() {
  Fire(OnStarted);
  if (IdentServer) StartIdentResponder();
}

void IrcClient::Connect() {
  if (IrcPort.isEmpty()) IrcPort = kDefaultPort;
  if (IrcServer.trimmed().isEmpty()) return;
  // A connection that is still open keeps its parsing: the socket refuses
  // the new settings and the connect, and the running chat goes on.
  const bool fresh = FClient->State() == wsClosed;
  if (fresh) FLineHandler = &IrcClient::HandleRegistrationLine;
  FClient->SetAddr(IrcServer);
  FClient->SetPort(IrcPort);
  FClient->SetSocksServer(SocksServer);
  FClient->SetSocksPort(socksPort);
  FClient->SetSocksPassword(SocksPassword);
  FClient->SetTls(UseTls);
  if (fresh) {
    FClient->SetLineEnd("\n");
    FClient->SetLineMode(true);
  }
  FClient->Connect();
}

void IrcClient::Disconnect(bool Force, const QByteArray& Reason) {
  FConnected = false;
  if (Force)
    FClient->CloseAfterSending(kCloseBoundMs);
  else
    Quit(Reason);
}

// --- Socket events -------------------------------------------------------

void IrcClient::ClientDataAvailable() {
  const QByteArray line = FClient->ReceiveText();
  (this->*FLineHandler)(line);
}

void IrcClient::SessionConnected(quint16 Error) {
  // A connection that failed is reported as the error it is; the socket's
  // close follows as OnDisconnect.
  if (Error != 0) {
    Fire(OnError, FClient, Error);
    return;
  }
  FConnected = true;
  // Asked first, so that a server that knows capabilities holds the
  // registration until CAP END; one that does not answers with an error
  // or not at all and registers us as ever.
  FNegotiating = true;
  FLoggingIn = false;
  FOffered.clear();
  SendLine("CAP LS 302");
  SendUser(IrcNick, IrcUser, "8", IrcName);
  ChangeNick(IrcNick);
  FCurrentNick = IrcNick;
  Fire(OnConnect);
}

void IrcClient::SessionClosed() {
  FConnected = false;
  Fire(OnDisconnect);
}

void IrcClient::SocketError() {
  const auto code = static_cast<quint16>(FClient->LastError());
  if (code == kSocketNotConnected) FLineHandler = &IrcClient::HandleRegistrationLine;
  Fire(OnError, FClient, code);
}

// --- Receiving -----------------------------------------------------------

void IrcClient::HandleRegistrationLine(const QByteArray& Received) {
  const TaggedLine tagged = SplitTags(Trim(Received));
  const LineTimeScope time(FLineTime, ServerTime(tagged.tags));
  const QByteArray line = Trim(tagged.line);
  if (line.startsWith("PING")) {
    SendLine("PONG " + line.mid(5));
    Fire(OnServerPing);
    return;
  }
  if (line.startsWith("ERROR")) {
    Fire(OnServerError, line);
    return;
  }
  if (line.startsWith("NOTICE AUTH")) {
    Fire(OnNotice, QByteArray("server"), line.mid(13));
    return;
  }
  Fire(OnServer, line);
  if (FNegotiating && HandleNegotiationLine(line)) return;
  const auto numeric = IsNumber(WordAt(line, 1));
  if (!numeric) return;
  switch (*numeric) {
    case 1:
      // Welcomed: a server that knew no capabilities registered us anyway,
      // without the login.
      if (FNegotiating && !FLoggingIn && WantsLogin()) Fire(OnLoginFailed, 0);
      FNegotiating = FLoggingIn = false;
      FServerName = WordAt(line, 0).mid(1);
      IrcNick = WordAt(line, 2);
      FCurrentNick = IrcNick;
      [[fallthrough]];
    case 2:
    case 3:
      Fire(OnMOTD, CutThroughSecondColon(line), false);
      break;
    case 4:
    case 5:
      Fire(OnMOTD, Trim(CutThreeWords(line).replace(" :", " ")), false);
      break;
    case 251:
    case 255:
      Fire(OnMOTD, CutThroughSecondColon(line).replace(" :", " "), false);
      break;
    case 252:
    case 253:
    case 254:
      Fire(OnMOTD, CutThreeWords(line).replace(" :", " "), false);
      break;
    case 376:
    case 422:
      Fire(OnMOTD, CutThroughSecondColon(line), true);
      FClient->SetLineEnd("\r\n");
      FLineHandler = &IrcClient::HandleServerLine;
      break;
    case 433:
      Fire(OnNickInUse, FCurrentNick);
      break;
    case 900:  // :server 900 nick nick!user@host account :text
      if (FLoggingIn) Fire(OnLoggedIn, WordAt(line, 4));
      break;
    case 903:  // logged in
    case 907:  // already logged in
      if (FLoggingIn) EndNegotiation();
      break;
    case 902:  // the account is locked
    case 904:  // wrong account or password
    case 905:  // too long
    case 906:  // aborted
      if (FLoggingIn) {
        EndNegotiation();
        Fire(OnLoginFailed, *numeric);
      }
      break;
    default:  // 908 (the mechanisms offered) comes with 904
      break;
  }
}

// A CAP reply or the server's AUTHENTICATE prompt; false for every other
// line.
bool IrcClient::HandleNegotiationLine(const QByteArray& line) {
  if (WordAt(line, 0) == "AUTHENTICATE") {
    if (FLoggingIn && WordAt(line, 1).endsWith('+')) {
      for (const QByteArray& piece : SaslPlainPieces(SaslAccount, SaslPassword))
        SendLine("AUTHENTICATE " + piece);
    }
    return true;
  }
  const CapReply reply = ParseCapReply(line);
  if (reply.subcommand.isEmpty()) return false;
  if (reply.subcommand == "LS") {
    FOffered += reply.capabilities;
    if (reply.more) return true;
    const QByteArray wanted = WantedCapabilities(FOffered, WantsLogin());
    if (wanted.isEmpty())
      EndNegotiation();
    else
      SendLine("CAP REQ :" + wanted);
    if (WantsLogin() && !wanted.split(' ').contains("sasl")) Fire(OnLoginFailed, 0);
  } else if (reply.subcommand == "ACK") {
    bool login = false;
    for (const Capability& capability : reply.capabilities) login |= capability.name == "sasl";
    if (login && WantsLogin()) {
      FLoggingIn = true;
      SendLine("AUTHENTICATE PLAIN");
    } else if (!reply.more) {
      EndNegotiation();
    }
  } else if (reply.subcommand == "NAK") {
    EndNegotiation();
    if (WantsLogin()) Fire(OnLoginFailed, 0);
  }
  return true;
}

void IrcClient::EndNegotiation() {
  if (!FNegotiating) return;
  FNegotiating = FLoggingIn = false;
  SendLine("CAP END");
}

void IrcClient::HandleServerLine(const QByteArray& Received) {
  const TaggedLine tagged = SplitTags(Received);
  const LineTimeScope time(FLineTime, ServerTime(tagged.tags));
  const IrcLine line = TokenizeLine(tagged.line);
  if (line.full.isEmpty()) return;
  Fire(OnServer, line.full);

  const QByteArray command = line.command.toUpper();
  const auto nick = [&] { return ExtractNick(line.prefix); };
  const auto isOurNick = [&](const QByteArray& someone) { return someone == IrcNick; };

  if (command == "PING") {
    SendLine("PONG " + line.trailing);
    Fire(OnServerPing);
  } else if (command == "JOIN") {
    if (isOurNick(nick()))
      Fire(OnJoined, line.trailing);
    else
      Fire(OnJoin, nick(), ExtractHostname(line.prefix), line.trailing);
  } else if (command == "PART") {
    QByteArray channel = line.first;
    QByteArray reason = line.trailing;
    if (channel.isEmpty()) {
      const qsizetype blank = line.trailing.indexOf(' ');
      channel = blank < 0 ? line.trailing : line.trailing.left(blank);
      reason = blank < 0 ? QByteArray() : line.trailing.mid(blank);
    }
    if (isOurNick(nick()))
      Fire(OnParted, channel);
    else
      Fire(OnPart, nick(), ExtractMask(line.prefix), channel, reason);
  } else if (command == "QUIT") {
    Fire(OnQuit, nick(), line.trailing);
  } else if (command == "KICK") {
    if (isOurNick(ExtractNick(line.second)))
      Fire(OnKicked, nick(), line.first, line.trailing);
    else
      Fire(OnKick, line.second, nick(), line.first, line.trailing);
  } else if (command == "TOPIC") {
    Fire(OnTopic, line.first, nick(), line.trailing);
  } else if (command == "MODE") {
    if (!line.prefix.isEmpty()) Fire(OnMode, nick(), line.first, line.trailing);
  } else if (command == "NOTICE") {
    if (!line.prefix.isEmpty()) Fire(OnNotice, nick(), line.trailing);
  } else if (command == "INVITE") {
    Fire(OnInvite, nick(), line.trailing);
  } else if (command == "NICK") {
    if (isOurNick(nick())) {
      Fire(OnNickChanged, line.trailing, FCurrentNick);
      IrcNick = line.trailing;
      FCurrentNick = line.trailing;
    } else {
      Fire(OnNickChange, nick(), line.trailing);
    }
  } else if (command == "PRIVMSG") {
    if (line.trailing.isEmpty()) return;
    if (line.trailing.startsWith(kCtcp))
      HandleCtcp(line.prefix, line.first, line.trailing, line.full);
    else if (line.first.startsWith('#'))
      Fire(OnChannelMsg, line.first, line.trailing, nick(), ExtractIdent(line.prefix),
           ExtractMask(line.prefix));
    else
      Fire(OnPrivMsg, nick(), ExtractIdent(line.prefix), ExtractMask(line.prefix),
           line.trailing);
  } else if (command == "ERROR") {
    Fire(OnServerError, line.full);
  } else {
    switch (FindKnownNumeric(line.command)) {
      case 250: case 251: case 252: case 253: case 254: case 255: case 265: case 266:
      case 372: case 373: case 375:
        Fire(OnMOTD, line.trailing, false);
        break;
      case 376:
        Fire(OnMOTD, line.trailing, true);
        break;
      case 301: case 311: case 312: case 313: case 317: case 319:
        Fire(OnWhois, line.trailing, false);
        break;
      case 318:
        Fire(OnWhois, line.trailing, true);
        break;
      case 315:
        Fire(OnWho, QByteArray(), true);
        break;
      case 352:
        Fire(OnWho, line.trailing, false);
        break;
      case 321:
      case 322: {
        const ListEntry entry = ParseListEntry(line.second, line.trailing);
        Fire(OnList, entry.channel, entry.topic, entry.users, false);
        break;
      }
      case 323:
        Fire(OnList, QByteArray(), QByteArray(), 0, true);
        break;
      case 324:
      case 329:
        Fire(OnMode, nick(), line.first, line.trailing);
        break;
      case 332:
        Fire(OnTopic, line.second, QByteArray("The nick is unavailable"), line.trailing);
        break;
      case 353: {
        const NamesReply names = ParseNames(line.trailing);
        Fire(OnNames, names.commanicks, names.channel);
        break;
      }
      case 433:
        Fire(OnNickInUse, line.second);
        break;
      default:  // 303, words, unknown numerics
        break;
    }
  }
}

void IrcClient::HandleCtcp(const QByteArray& prefix, const QByteArray& first,
                         const QByteArray& trailing, const QByteArray& full) {
  const QByteArray ctcp = CtcpText(trailing);
  const DccOffer offer = ParseDccOffer(ctcp, full);
  if (offer.kind != DccOffer::None) {
    if (!offer.valid) return;
    if (offer.kind == DccOffer::Chat)
      Fire(OnDCCChat, offer.nick, offer.port, offer.address);
    else
      Fire(OnDCCFileReceive, offer.nick, offer.port, offer.address, offer.filename,
           offer.filesize);
    return;
  }
  const QByteArray from = ExtractNick(prefix);
  if (ctcp.size() > 6 && StartsWithNoCase(ctcp, "ACTION")) {
    Fire(OnAction, from, ctcp.mid(6), first);
    return;
  }
  if (!ReplyToCTCP) return;
  SendCtcpReplies(from, ctcp);
  Fire(OnCtcp, from, ctcp, first);
}

void IrcClient::SendCtcpReplies(const QByteArray& to, const QByteArray& ctcp) {
  QByteArray reply;
  if (ctcp.size() >= 5 && StartsWithNoCase(ctcp, "PING")) reply = ctcp;
  if (ctcp.size() >= 7 && StartsWithNoCase(ctcp, "VERSION")) reply = "VERSION " + VersionReply;
  if (ctcp.size() >= 6 && StartsWithNoCase(ctcp, "FINGER")) reply = kFingerReply;
  if (ctcp.size() >= 4 && StartsWithNoCase(ctcp, "TIME")) {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    reply = "TIME " + locale.toString(now.date(), QLocale::ShortFormat).toUtf8() + ' ' +
            locale.toString(now.time(), QLocale::LongFormat).toUtf8();
  }
  if (ctcp.size() >= 10 && StartsWithNoCase(ctcp, "CLIENTINFO")) reply = kClientInfoReply;
  if (!reply.isEmpty() && FCtcpReplies.Allow(FClock.elapsed())) CtcpReply(to, reply);
}

// --- Sending -------------------------------------------------------------

void IrcClient::SendLine(const QByteArray& Line) {
  // A CR, LF or NUL inside the line would end it early at the server and
  // start another command there: they never leave.
  QByteArray bytes;
  bytes.reserve(Line.size() + 2);
  for (const char c : Line) {
    if (c != '\r' && c != '\n' && c != '\0') bytes.append(c);
  }
  bytes.append("\r\n");
  Transmit(bytes);
}

void IrcClient::Transmit(const QByteArray& Bytes) { FClient->SendText(Bytes); }

void IrcClient::PrivMsg(const QByteArray& Dest, const QByteArray& Text) {
  SendLine("PRIVMSG " + Dest + " :" + Text);
}

void IrcClient::Whois(const QByteArray& Nick, const QByteArray& Extra) {
  SendLine(Extra.isEmpty() ? "WHOIS " + Nick : "WHOIS " + Nick + ' ' + Extra);
}

void IrcClient::Join(const QByteArray& Channel, const QByteArray& Key) {
  SendLine(Key.isEmpty() ? "Join " + Channel : "Join " + Channel + " :" + Key);
}

void IrcClient::Part(const QByteArray& Channel, const QByteArray& Reason) {
  SendLine(Reason.isEmpty() ? "part " + Channel : "part " + Channel + " :" + Reason);
}

void IrcClient::Quit(const QByteArray& Reason) {
  SendLine("QUIT :" + (Reason.trimmed().isEmpty() ? kQuitDefault : Reason));
}

void IrcClient::CtcpReply(const QByteArray& Dest, const QByteArray& Text) {
  SendLine("NOTICE " + Dest + " :" + kCtcp + Text + kCtcp);
}

void IrcClient::ChangeNick(const QByteArray& NewNick) { SendLine("NICK " + NewNick); }

void IrcClient::SendUser(const QByteArray& /*Nick*/, const QByteArray& User,
                       const QByteArray& /*Mode*/, const QByteArray& Name) {
  IrcUser = User;
  IrcName = Name;
  QByteArray localAddress = "0";
  try {
    const QStringList addresses = LocalIPList();
    if (!addresses.isEmpty()) localAddress = addresses.first().toLatin1();
  } catch (const AsyncSocketError&) {
    // No local address known: the server ignores this field anyway.
  }
  SendLine("USER " + User + ' ' + localAddress + ' ' + FClient->Addr() + " :" + Name);
}

// --- Ident responder -----------------------------------------------------

void IrcClient::StartIdentResponder() {
  if (FIdentResponder) return;
  auto* listener = new ClientSocket(this);
  listener->OnError = [](AsyncSocket*) {};  // a failed listen leaves us without ident
  listener->OnSessionAvailable = [this](AsyncSocket*, quint16) { AnswerIdentQuery(); };
  listener->SetAddr("0.0.0.0");
  listener->SetPort(QByteArray::number(IdentPort));
  listener->SetProto("tcp");
  listener->Listen();
  if (listener->State() != wsListening) {
    delete listener;
    return;
  }
  FIdentResponder = listener;
}

void IrcClient::AnswerIdentQuery() {
  auto* query = new ClientSocket(this);
  query->OnError = [](AsyncSocket*) {};
  query->SetLineMode(true);
  // A graceful close: the answer must reach the peer although we close at once.
  query->SetLingerOnOff(wsLingerOff);
  const int handle = FIdentResponder->Accept();
  if (handle >= 0) {
    query->Dup(handle);
    query->SendText(IdentServer ? IrcPort + ", 113 : USERID : UNIX : " + IrcUser + "\r\n"
                                : IrcPort + ", 113 : ERROR : NO-USER\r\n");
    query->Close();
  }
  query->deleteLater();
}
