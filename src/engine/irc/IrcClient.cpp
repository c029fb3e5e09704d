/*
 * The IRC engine: it owns a line-mode socket, turns each received line into calls of the owner's
 * optional callbacks, and sends commands as CRLF-terminated lines. Incoming lines go through the
 * member pointer lineHandler_. A fresh connection starts in handleRegistrationLine, which deals
 * with capability and SASL negotiation and the welcome numerics. The end of the MOTD (376 or 422)
 * switches the handler to handleServerLine for the rest of the chat. The expected order is
 * connectToServer, then sessionConnected, which sends CAP LS, USER and NICK. CTCP answers are
 * throttled through ctcpReplies_ and clock_. An optional listening socket answers ident queries.
 */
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

// CTCP requests and replies are carried inside PRIVMSG and NOTICE text, wrapped between two of
// these bytes.
constexpr char kCtcp = '\x01';
const QByteArray kDefaultPort = "6667";
const QByteArray kFingerReply = "FINGER Are you trying to seduce me? - Perv!";
const QByteArray kClientInfoReply = "CLIENTINFO Daveda engine 2 0 - IRC component for Qt 6";
const QByteArray kQuitDefault = "powered by RurudE ZUZ";
// socketError compares the socket's last error with this to reset parsing to registration.
constexpr int kSocketNotConnected = 10057;
// How long a forced disconnect waits in the background for the server to
// take the last lines (the farewell PART) and close its side.
constexpr int kCloseBoundMs = 1000;

// Callbacks the owner left unset are skipped, so every event can be fired without checking first.
template <class Event, class... Args>
void fire(const Event& event, Args&&... args) {
  if (event) event(std::forward<Args>(args)...);
}

// Holds a line's server time while its events run.
class LineTimeScope {
 public:
  // The line's server time sits in lineTime_ only while the handlers for that line run. The
  // destructor clears it on every return path, so a line without a time tag never shows the
  // previous line's time.
  LineTimeScope(std::optional<QDateTime>& slot, std::optional<QDateTime> time) : slot_(slot) {
    slot_ = std::move(time);
  }
  ~LineTimeScope() { slot_.reset(); }
  LineTimeScope(const LineTimeScope&) = delete;
  LineTimeScope& operator=(const LineTimeScope&) = delete;

 private:
  std::optional<QDateTime>& slot_;
};

// The counter is shared by every engine in the process and never reset: the first socket gets the
// name "Client1", the next "Client2".
int nextClientNumber() {
  static int count = 0;
  return ++count;
}

}  // namespace

IrcClient::IrcClient(QObject* aOwner) : QObject(aOwner) {
  // No server until the owner names one: Connect then does nothing.
  ircPort = kDefaultPort;
  // bounded(999) gives 0 to 998, so the default nick looks like "Daveda42".
  ircNick = "Daveda" + QByteArray::number(QRandomGenerator::global()->bounded(999));
  ircName = "IRC Component";
  ircUser = "Daveda";
  versionReply = "Daveda - v2.0";
  // The flood guard measures time with this clock's elapsed milliseconds, so it must run from the
  // start.
  clock_.start();

  client_ = new ClientSocket(this);
  client_->setObjectName(QStringLiteral("Client%1").arg(nextClientNumber()));
  client_->onDataAvailable = [this](AsyncSocket*, quint16) { clientDataAvailable(); };
  client_->onSessionConnected = [this](AsyncSocket*, quint16 error) { sessionConnected(error); };
  client_->onSessionClosed = [this](AsyncSocket*, quint16) { sessionClosed(); };
  client_->onError = [this](AsyncSocket*) { socketError(); };
  client_->onTlsError = [this](AsyncSocket*, int error, const QString& msg) {
    fire(onTlsError, static_cast<quint16>(error), msg.toUtf8());
  };
  client_->onBgException = [this](AsyncSocket* sender, const std::exception& e, bool& canClose) {
    fire(onBgException, sender, e, canClose);
  };
  client_->setLineMode(true);
  // Registration lines are split at "\n" alone; the end of the MOTD switches to "\r\n".
  client_->setLineEnd("\n");
  client_->setLineEcho(false);
  client_->setLineEdit(false);
  client_->setProto("tcp");
  // These settings are copied again in connectToServer before each open, so later changes to the
  // properties still take effect.
  client_->setPort(ircPort);
  client_->setAddr(ircServer);
  client_->setSocksServer(socksServer);
  client_->setSocksPort(socksPort);
  client_->setSocksPassword(socksPassword);
}

IrcClient::~IrcClient() {
  // Free the sockets while the engine is whole: closing them must not call
  // back into a half-destroyed engine.
  qDeleteAll(findChildren<ClientSocket*>(Qt::FindDirectChildrenOnly));
}

void IrcClient::loaded() {
  fire(onStarted);
  // The ident responder starts only if identServer is already set when loaded runs.
  if (identServer) startIdentResponder();
}

void IrcClient::connectToServer() {
  if (ircPort.isEmpty()) ircPort = kDefaultPort;
  // A blank server name returns before the socket is touched.
  if (ircServer.trimmed().isEmpty()) return;
  // A connection that is still open keeps its parsing: the socket refuses
  // the new settings and the connect, and the running chat goes on.
  const bool fresh = client_->state() == wsClosed;
  if (fresh) lineHandler_ = &IrcClient::handleRegistrationLine;
  client_->setAddr(ircServer);
  client_->setPort(ircPort);
  client_->setSocksServer(socksServer);
  client_->setSocksPort(socksPort);
  client_->setSocksPassword(socksPassword);
  client_->setTls(useTls);
  if (fresh) {
    // A fresh session goes back to the "\n" line end that the previous session's end of MOTD had
    // switched to "\r\n".
    client_->setLineEnd("\n");
    client_->setLineMode(true);
  }
  client_->open();
}

void IrcClient::disconnectFromServer(bool force, const QByteArray& reason) {
  // connected_ is cleared at once, before the server has answered. A forced disconnect closes
  // after sending, waiting at most kCloseBoundMs; otherwise QUIT is sent and the server is left to
  // close.
  connected_ = false;
  if (force)
    client_->closeAfterSending(kCloseBoundMs);
  else
    quit(reason);
}

// --- Socket events -------------------------------------------------------

void IrcClient::clientDataAvailable() {
  // In line mode each data event carries one line, and the member pointer picks the handler for
  // the current phase.
  const QByteArray line = client_->receiveText();
  (this->*lineHandler_)(line);
}

void IrcClient::sessionConnected(quint16 error) {
  // A connection that failed is reported as the error it is; the socket's
  // close follows as onDisconnect.
  if (error != 0) {
    fire(onError, client_, error);
    return;
  }
  connected_ = true;
  // Asked first, so that a server that knows capabilities holds the
  // registration until CAP END; one that does not answers with an error
  // or not at all and registers us as ever.
  negotiating_ = true;
  loggingIn_ = false;
  offered_.clear();
  sendLine("CAP LS 302");
  // The nick and mode arguments are ignored by sendUser; only the user and the real name go out.
  sendUser(ircNick, ircUser, "8", ircName);
  changeNick(ircNick);
  currentNick_ = ircNick;
  fire(onConnect);
}

void IrcClient::sessionClosed() {
  connected_ = false;
  fire(onDisconnect);
}

void IrcClient::socketError() {
  const auto code = static_cast<quint16>(client_->lastError());
  // After a not-connected error the parser goes back to registration, so the next connect starts
  // fresh.
  if (code == kSocketNotConnected) lineHandler_ = &IrcClient::handleRegistrationLine;
  fire(onError, client_, code);
}

// --- Receiving -----------------------------------------------------------

void IrcClient::handleRegistrationLine(const QByteArray& received) {
  // During registration lines may end in a bare "\n", so the line is trimmed before the tags are
  // split off and trimmed again after.
  const TaggedLine tagged = splitTags(trim(received));
  const LineTimeScope time(lineTime_, serverTime(tagged.tags));
  const QByteArray line = trim(tagged.line);
  if (line.startsWith("PING")) {
    // mid(5) skips "PING ", so "PING :abc123" is answered with "PONG :abc123".
    sendLine("PONG " + line.mid(5));
    fire(onServerPing);
    return;
  }
  if (line.startsWith("ERROR")) {
    fire(onServerError, line);
    return;
  }
  if (line.startsWith("NOTICE AUTH")) {
    // mid(13) drops "NOTICE AUTH :", the 13 characters in front of the text.
    fire(onNotice, QByteArray("server"), line.mid(13));
    return;
  }
  fire(onServer, line);
  // While negotiating, CAP and AUTHENTICATE lines are consumed here; every other line goes on to
  // the numeric checks.
  if (negotiating_ && handleNegotiationLine(line)) return;
  const auto numeric = isNumber(wordAt(line, 1));
  if (!numeric) return;
  switch (*numeric) {
    case 1:
      // Welcomed: a server that knew no capabilities registered us anyway,
      // without the login.
      if (negotiating_ && !loggingIn_ && wantsLogin()) fire(onLoginFailed, 0);
      negotiating_ = loggingIn_ = false;
      // Word 0 is the prefix; mid(1) drops its ':'. Word 2 is the nick the server actually
      // registered, which may differ from the one asked for.
      serverName_ = wordAt(line, 0).mid(1);
      ircNick = wordAt(line, 2);
      currentNick_ = ircNick;
      // The welcome line is also reported as MOTD text.
      [[fallthrough]];
    case 2:
    case 3: fire(onMotd, cutThroughSecondColon(line), false); break;
    case 4:
    case 5: fire(onMotd, trim(cutThreeWords(line).replace(" :", " ")), false); break;
    case 251:
    case 255: fire(onMotd, cutThroughSecondColon(line).replace(" :", " "), false); break;
    case 252:
    case 253:
    case 254: fire(onMotd, cutThreeWords(line).replace(" :", " "), false); break;
    case 376:
    case 422:
      fire(onMotd, cutThroughSecondColon(line), true);
      // From now on lines end in "\r\n", and every later line goes to handleServerLine.
      client_->setLineEnd("\r\n");
      lineHandler_ = &IrcClient::handleServerLine;
      break;
    // During registration, the nick reported as taken is the last one sent.
    case 433: fire(onNickInUse, currentNick_); break;
    case 900:  // :server 900 nick nick!user@host account :text
      // In the layout shown, word 4 is the account.
      if (loggingIn_) fire(onLoggedIn, wordAt(line, 4));
      break;
    case 903:  // logged in
    case 907:  // already logged in
      if (loggingIn_) endNegotiation();
      break;
    case 902:  // the account is locked
    case 904:  // wrong account or password
    case 905:  // too long
    case 906:  // aborted
      if (loggingIn_) {
        // Negotiation ends first, so registration goes on without the login; the failure numeric
        // is passed to the callback.
        endNegotiation();
        fire(onLoginFailed, *numeric);
      }
      break;
    default:  // 908 (the mechanisms offered) comes with 904
      break;
  }
}

// A CAP reply or the server's AUTHENTICATE prompt; false for every other
// line.
bool IrcClient::handleNegotiationLine(const QByteArray& line) {
  if (wordAt(line, 0) == "AUTHENTICATE") {
    // PLAIN credentials go out only after the server's "AUTHENTICATE +" prompt. An AUTHENTICATE
    // line that arrives while not logging in is still consumed.
    if (loggingIn_ && wordAt(line, 1).endsWith('+')) {
      for (const QByteArray& piece : saslPlainPieces(saslAccount, saslPassword)) sendLine("AUTHENTICATE " + piece);
    }
    return true;
  }
  const CapReply reply = parseCapReply(line);
  if (reply.subcommand.isEmpty()) return false;
  if (reply.subcommand == "LS") {
    // A multi-line LS collects into offered_, which is cleared at each connect, until a line
    // arrives without '*'.
    offered_ += reply.capabilities;
    if (reply.more) return true;
    const QByteArray wanted = wantedCapabilities(offered_, wantsLogin());
    if (wanted.isEmpty())
      endNegotiation();
    else
      sendLine("CAP REQ :" + wanted);
    // When a login is wanted but sasl was not requested, the failure is reported at once and
    // registration goes on.
    if (wantsLogin() && !wanted.split(' ').contains("sasl")) fire(onLoginFailed, 0);
  } else if (reply.subcommand == "ACK") {
    bool login = false;
    for (const Capability& capability : reply.capabilities) login |= capability.name == "sasl";
    // Logging in keeps negotiation open until 903 or 907 arrives, or one of the failure numerics.
    if (login && wantsLogin()) {
      loggingIn_ = true;
      sendLine("AUTHENTICATE PLAIN");
    } else if (!reply.more) {
      endNegotiation();
    }
  } else if (reply.subcommand == "NAK") {
    endNegotiation();
    if (wantsLogin()) fire(onLoginFailed, 0);
  }
  return true;
}

void IrcClient::endNegotiation() {
  // Several paths call this; the guard makes sure CAP END is sent only once per negotiation.
  if (!negotiating_) return;
  negotiating_ = loggingIn_ = false;
  sendLine("CAP END");
}

void IrcClient::handleServerLine(const QByteArray& received) {
  const TaggedLine tagged = splitTags(received);
  const LineTimeScope time(lineTime_, serverTime(tagged.tags));
  const IrcLine line = tokenizeLine(tagged.line);
  // Lines that tokenize to nothing are ignored before any event fires.
  if (line.full.isEmpty()) return;
  fire(onServer, line.full);

  const QByteArray command = line.command.toUpper();
  // The lambdas compute the nick only when a branch needs it.
  const auto nick = [&] { return extractNick(line.prefix); };
  // The comparison with ircNick is exact and case-sensitive.
  const auto isOurNick = [&](const QByteArray& someone) { return someone == ircNick; };

  if (command == "PING") {
    sendLine("PONG " + line.trailing);
    fire(onServerPing);
  } else if (command == "JOIN") {
    if (isOurNick(nick()))
      fire(onJoined, line.trailing);
    else
      fire(onJoin, nick(), extractHostname(line.prefix), line.trailing);
  } else if (command == "PART") {
    QByteArray channel = line.first;
    QByteArray reason = line.trailing;
    // When the channel arrives in the trailing part, its first word is the channel and the rest is
    // the reason, with the blank kept: "#a bye" gives "#a" and " bye".
    if (channel.isEmpty()) {
      const qsizetype blank = line.trailing.indexOf(' ');
      channel = blank < 0 ? line.trailing : line.trailing.left(blank);
      reason = blank < 0 ? QByteArray() : line.trailing.mid(blank);
    }
    if (isOurNick(nick()))
      fire(onParted, channel);
    else
      fire(onPart, nick(), extractMask(line.prefix), channel, reason);
  } else if (command == "QUIT") {
    fire(onQuit, nick(), line.trailing);
  } else if (command == "KICK") {
    // line.second is the nick that was kicked; nick() is the nick of whoever kicked.
    if (isOurNick(extractNick(line.second)))
      fire(onKicked, nick(), line.first, line.trailing);
    else
      fire(onKick, line.second, nick(), line.first, line.trailing);
  } else if (command == "TOPIC") {
    fire(onTopic, line.first, nick(), line.trailing);
  } else if (command == "MODE") {
    if (!line.prefix.isEmpty()) fire(onMode, nick(), line.first, line.trailing);
  } else if (command == "NOTICE") {
    if (!line.prefix.isEmpty()) fire(onNotice, nick(), line.trailing);
  } else if (command == "INVITE") {
    fire(onInvite, nick(), line.trailing);
  } else if (command == "NICK") {
    if (isOurNick(nick())) {
      // The callback gets the new nick and the old one; both stored nicks are updated only after
      // the callback.
      fire(onNickChanged, line.trailing, currentNick_);
      ircNick = line.trailing;
      currentNick_ = line.trailing;
    } else {
      fire(onNickChange, nick(), line.trailing);
    }
  } else if (command == "PRIVMSG") {
    if (line.trailing.isEmpty()) return;
    if (line.trailing.startsWith(kCtcp))
      handleCtcp(line.prefix, line.first, line.trailing, line.full);
    else if (line.first.startsWith('#'))
      fire(onChannelMsg, line.first, line.trailing, nick(), extractIdent(line.prefix), extractMask(line.prefix));
    else
      fire(onPrivMsg, nick(), extractIdent(line.prefix), extractMask(line.prefix), line.trailing);
  } else if (command == "ERROR") {
    fire(onServerError, line.full);
  } else {
    switch (findKnownNumeric(line.command)) {
      case 250:
      case 251:
      case 252:
      case 253:
      case 254:
      case 255:
      case 265:
      case 266:
      case 372:
      case 373:
      case 375: fire(onMotd, line.trailing, false); break;
      case 376: fire(onMotd, line.trailing, true); break;
      case 301:
      case 311:
      case 312:
      case 313:
      case 317:
      case 319: fire(onWhois, line.trailing, false); break;
      case 318: fire(onWhois, line.trailing, true); break;
      // 315 ends the WHO listing and carries no text.
      case 315: fire(onWho, QByteArray(), true); break;
      case 352: fire(onWho, line.trailing, false); break;
      case 321:
      case 322: {
        const ListEntry entry = parseListEntry(line.second, line.trailing);
        fire(onList, entry.channel, entry.topic, entry.users, false);
        break;
      }
      case 323: fire(onList, QByteArray(), QByteArray(), 0, true); break;
      case 324:
      // For 324 and 329 the nick is taken from the prefix, which for these replies is the server.
      case 329: fire(onMode, nick(), line.first, line.trailing); break;
      case 332: fire(onTopic, line.second, QByteArray("The nick is unavailable"), line.trailing); break;
      case 353: {
        const NamesReply names = parseNames(line.trailing);
        fire(onNames, names.commanicks, names.channel);
        break;
      }
      case 433: fire(onNickInUse, line.second); break;
      default:  // 303, words, unknown numerics
        break;
    }
  }
}

void IrcClient::handleCtcp(const QByteArray& prefix, const QByteArray& first, const QByteArray& trailing,
                           const QByteArray& full) {
  const QByteArray ctcp = ctcpText(trailing);
  // DCC offers are checked first; an invalid offer is dropped with no event at all.
  const DccOffer offer = parseDccOffer(ctcp, full);
  if (offer.kind != DccOffer::None) {
    if (!offer.valid) return;
    if (offer.kind == DccOffer::Chat)
      fire(onDccChat, offer.nick, offer.port, offer.address);
    else
      fire(onDccFileReceive, offer.nick, offer.port, offer.address, offer.filename, offer.filesize);
    return;
  }
  const QByteArray from = extractNick(prefix);
  // The size check means a bare "ACTION" is not an action; mid(6) keeps the leading blank, so
  // "ACTION waves" gives " waves".
  if (ctcp.size() > 6 && startsWithNoCase(ctcp, "ACTION")) {
    fire(onAction, from, ctcp.mid(6), first);
    return;
  }
  // With replyToCtcp off there is neither a reply nor an onCtcp event.
  if (!replyToCtcp) return;
  sendCtcpReplies(from, ctcp);
  fire(onCtcp, from, ctcp, first);
}

void IrcClient::sendCtcpReplies(const QByteArray& to, const QByteArray& ctcp) {
  QByteArray reply;
  // The checks run one after another, and a later match replaces an earlier one. PING is echoed
  // back whole, argument included.
  if (ctcp.size() >= 5 && startsWithNoCase(ctcp, "PING")) reply = ctcp;
  if (ctcp.size() >= 7 && startsWithNoCase(ctcp, "VERSION")) reply = "VERSION " + versionReply;
  if (ctcp.size() >= 6 && startsWithNoCase(ctcp, "FINGER")) reply = kFingerReply;
  if (ctcp.size() >= 4 && startsWithNoCase(ctcp, "TIME")) {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    reply = "TIME " + locale.toString(now.date(), QLocale::ShortFormat).toUtf8() + ' ' +
            locale.toString(now.time(), QLocale::LongFormat).toUtf8();
  }
  if (ctcp.size() >= 10 && startsWithNoCase(ctcp, "CLIENTINFO")) reply = kClientInfoReply;
  // The guard is asked only when there is a reply to send, so requests that need no answer use
  // none of its budget. Replies it refuses are dropped, not queued.
  if (!reply.isEmpty() && ctcpReplies_.allow(clock_.elapsed())) ctcpReply(to, reply);
}

// --- Sending -------------------------------------------------------------

void IrcClient::sendLine(const QByteArray& line) {
  // A CR, LF or NUL inside the line would end it early at the server and
  // start another command there: they never leave.
  QByteArray bytes;
  // For example, "a\r\nb" goes out as "ab\r\n".
  bytes.reserve(line.size() + 2);
  for (const char c : line) {
    if (c != '\r' && c != '\n' && c != '\0') bytes.append(c);
  }
  bytes.append("\r\n");
  transmit(bytes);
}

void IrcClient::transmit(const QByteArray& bytes) { client_->sendText(bytes); }

void IrcClient::privMsg(const QByteArray& dest, const QByteArray& text) { sendLine("PRIVMSG " + dest + " :" + text); }

void IrcClient::whois(const QByteArray& nick, const QByteArray& extra) {
  sendLine(extra.isEmpty() ? "WHOIS " + nick : "WHOIS " + nick + ' ' + extra);
}

void IrcClient::join(const QByteArray& channel, const QByteArray& key) {
  sendLine(key.isEmpty() ? "Join " + channel : "Join " + channel + " :" + key);
}

void IrcClient::part(const QByteArray& channel, const QByteArray& reason) {
  sendLine(reason.isEmpty() ? "part " + channel : "part " + channel + " :" + reason);
}

void IrcClient::quit(const QByteArray& reason) {
  // A blank or whitespace-only reason is replaced by the default text.
  sendLine("QUIT :" + (reason.trimmed().isEmpty() ? kQuitDefault : reason));
}

void IrcClient::ctcpReply(const QByteArray& dest, const QByteArray& text) {
  sendLine("NOTICE " + dest + " :" + kCtcp + text + kCtcp);
}

void IrcClient::changeNick(const QByteArray& newNick) { sendLine("NICK " + newNick); }

void IrcClient::sendUser(const QByteArray& /*Nick*/, const QByteArray& user, const QByteArray& /*Mode*/,
                         const QByteArray& name) {
  ircUser = user;
  ircName = name;
  // When no local address is known, "0" is sent instead; localIpList can throw AsyncSocketError.
  QByteArray localAddress = "0";
  try {
    const QStringList addresses = localIpList();
    if (!addresses.isEmpty()) localAddress = addresses.first().toLatin1();
  } catch (const AsyncSocketError&) {
    // No local address known: the server ignores this field anyway.
  }
  // The third field is the server address the socket was given.
  sendLine("USER " + user + ' ' + localAddress + ' ' + client_->addr() + " :" + name);
}

// --- Ident responder -----------------------------------------------------

void IrcClient::startIdentResponder() {
  if (identResponder_) return;
  auto* listener = new ClientSocket(this);
  listener->onError = [](AsyncSocket*) {};  // a failed listen leaves us without ident
  listener->onSessionAvailable = [this](AsyncSocket*, quint16) { answerIdentQuery(); };
  listener->setAddr("0.0.0.0");
  listener->setPort(QByteArray::number(identPort));
  listener->setProto("tcp");
  listener->listen();
  // If the listen fails, the listener is deleted and identResponder_ stays null, so a later call
  // can try again.
  if (listener->state() != wsListening) {
    delete listener;
    return;
  }
  identResponder_ = listener;
}

void IrcClient::answerIdentQuery() {
  auto* query = new ClientSocket(this);
  query->onError = [](AsyncSocket*) {};
  query->setLineMode(true);
  // A graceful close: the answer must reach the peer although we close at once.
  query->setLingerOnOff(wsLingerOff);
  // A negative handle means no connection was taken; the query socket is still deleted below.
  const int handle = identResponder_->accept();
  if (handle >= 0) {
    query->dup(handle);
    // When identServer has been cleared since the responder started, the answer is an error
    // instead of the user name.
    query->sendText(identServer ? ircPort + ", 113 : USERID : UNIX : " + ircUser + "\r\n"
                                : ircPort + ", 113 : ERROR : NO-USER\r\n");
    query->close();
  }
  // deleteLater defers the deletion to the event loop instead of deleting the socket here.
  query->deleteLater();
}
