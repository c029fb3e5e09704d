// IrcClient: the chat's IRC engine. It holds one client connection over a line
// socket, registers, splits every server line into its parts and reports
// what happened through its events; the command methods send the client's
// lines. It also answers CTCP requests and ident queries.
//
// Properties are plain values read at the next Connect (identServer and
// identPort when loading completes, see Loaded). Events are optional
// handlers, called synchronously on the thread that owns the engine.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <exception>
#include <functional>
#include <optional>

#include "CtcpFloodGuard.h"
#include "IrcCapabilities.h"

class ClientSocket;
class AsyncSocket;

using ConnectHandler = std::function<void()>;
using DisconnectHandler = std::function<void()>;
using ErrorHandler = std::function<void(AsyncSocket* sender, quint16 error)>;
using ClientExceptionHandler = std::function<void(AsyncSocket* sender, const std::exception& e, bool& canClose)>;
using StartHandler = std::function<void()>;
using ServerMsgHandler = std::function<void(const QByteArray& command)>;
using PingHandler = std::function<void()>;
using ServerErrorHandler = std::function<void(const QByteArray& errorString)>;
using NoticeHandler = std::function<void(const QByteArray& nick, const QByteArray& content)>;
using MotdHandler = std::function<void(const QByteArray& line, bool endOfMotd)>;
using NickInUseHandler = std::function<void(const QByteArray& nick)>;
using ChannelMsgHandler = std::function<void(const QByteArray& channelname, const QByteArray& content,
                                             const QByteArray& nick, const QByteArray& ident, const QByteArray& mask)>;
using PrivMsgHandler = std::function<void(const QByteArray& nickname, const QByteArray& ident, const QByteArray& mask,
                                          const QByteArray& content)>;
using ActionHandler = std::function<void(const QByteArray& from, const QByteArray& content, const QByteArray& dest)>;
using CtcpHandler = std::function<void(const QByteArray& from, const QByteArray& command, const QByteArray& dest)>;
using DccChatHandler = std::function<void(const QByteArray& nick, const QByteArray& port, const QByteArray& address)>;
using DccFileHandler = std::function<void(const QByteArray& nick, const QByteArray& port, const QByteArray& address,
                                          const QByteArray& filename, const QByteArray& filesize)>;
using JoinHandler =
    std::function<void(const QByteArray& nickname, const QByteArray& hostname, const QByteArray& channel)>;
using JoinedHandler = std::function<void(const QByteArray& channel)>;
using PartHandler = std::function<void(const QByteArray& nickname, const QByteArray& hostname,
                                       const QByteArray& channel, const QByteArray& reason)>;
using PartedHandler = std::function<void(const QByteArray& channel)>;
using QuitHandler = std::function<void(const QByteArray& nickname, const QByteArray& reason)>;
using Tkick = std::function<void(const QByteArray& victim, const QByteArray& nickname, const QByteArray& channel,
                                 const QByteArray& reason)>;
using Tkicked = std::function<void(const QByteArray& nickname, const QByteArray& channel, const QByteArray& reason)>;
using TopicHandler = std::function<void(const QByteArray& channel, const QByteArray& nick, const QByteArray& topic)>;
using ModeHandler =
    std::function<void(const QByteArray& nickname, const QByteArray& destination, const QByteArray& mode)>;
using NamesHandler = std::function<void(const QByteArray& commanicks, const QByteArray& channel)>;
using ChannelListHandler =
    std::function<void(const QByteArray& channelName, const QByteArray& topic, int users, bool endOfList)>;
using WhoisHandler = std::function<void(const QByteArray& info, bool endOfWhois)>;
using WhoHandler = std::function<void(const QByteArray& info, bool endOfWho)>;
using NickChangeHandler = std::function<void(const QByteArray& oldnick, const QByteArray& newnick)>;
using NickChangedHandler = std::function<void(const QByteArray& newnick, const QByteArray& oldnick)>;
using InviteHandler = std::function<void(const QByteArray& from, const QByteArray& channel)>;
// Error: the socket's TLS error number (certificate rejected, handshake
// failed, session broken); Reason: the TLS library's words for it.
using ClientTlsErrorHandler = std::function<void(quint16 error, const QByteArray& reason)>;
// The server confirmed the login: Account is the account now used.
using LoggedInHandler = std::function<void(const QByteArray& account)>;
// The login did not come about; Numeric is the server's answer (902, 904,
// 905, 906) or 0 when the server offers no PLAIN login. Registration goes
// on without an account.
using LoginFailedHandler = std::function<void(int numeric)>;

class IrcClient : public QObject {
  Q_OBJECT
 public:
  explicit IrcClient(QObject* aOwner = nullptr);
  ~IrcClient() override;

  // Published properties.
  bool identServer = false;
  bool replyToPing = false;  // stored only: server PINGs are always answered
  bool replyToCtcp = false;
  QByteArray ircServer;
  QByteArray ircPort;
  QByteArray ircNick;
  QByteArray ircName;
  QByteArray ircUser;
  QByteArray versionReply;
  QByteArray socksPort;
  QByteArray socksServer;
  QByteArray socksPassword;
  bool useTls = false;  // TLS with the server, on top of the proxy when one is set
  int identPort = 113;  // where the ident responder listens
  // The account to log in with (SASL PLAIN) while registering; no login
  // when either is empty.
  QByteArray saslAccount;
  QByteArray saslPassword;

  // State.
  bool connected() const { return connected_; }
  QByteArray currentNick() const { return currentNick_; }
  QByteArray serverName() const { return serverName_; }
  ClientSocket* client() const { return client_; }
  // Whether the ident responder listens.
  bool identListening() const { return identResponder_ != nullptr; }
  // While an event of a received line runs: the time the server gave the
  // line (its "time" tag, UTC), if it gave one.
  const std::optional<QDateTime>& lineTime() const { return lineTime_; }

  // Called by the owner once its property values are set: fires onStarted,
  // then starts the ident responder when identServer is true.
  void loaded();

  void connectToServer();
  // Force: closes without a QUIT; the lines sent before still reach the
  // server, which closes its side (bounded, in the background). Otherwise
  // sends QUIT with Reason and leaves the close to the server.
  void disconnectFromServer(bool force, const QByteArray& reason);

  // Commands; every line leaves through sendLine.
  void sendLine(const QByteArray& line);
  void privMsg(const QByteArray& dest, const QByteArray& text);
  void whois(const QByteArray& nick, const QByteArray& extra);
  void join(const QByteArray& channel, const QByteArray& key);
  void part(const QByteArray& channel, const QByteArray& reason);
  void quit(const QByteArray& reason);
  void ctcpReply(const QByteArray& dest, const QByteArray& text);
  void changeNick(const QByteArray& newNick);
  void sendUser(const QByteArray& nick, const QByteArray& user, const QByteArray& mode, const QByteArray& name);

  // The two line handlers: handleRegistrationLine from Connect until the end
  // of the message of the day, handleServerLine afterwards. Each takes one
  // received line with its line end.
  void handleRegistrationLine(const QByteArray& received);
  void handleServerLine(const QByteArray& received);

  ConnectHandler onConnect;
  DisconnectHandler onDisconnect;
  ErrorHandler onError;
  ClientExceptionHandler onBgException;
  StartHandler onStarted;
  ServerMsgHandler onServer;
  PingHandler onServerPing;
  ServerErrorHandler onServerError;
  NoticeHandler onNotice;
  MotdHandler onMotd;
  NickInUseHandler onNickInUse;
  ChannelMsgHandler onChannelMsg;
  PrivMsgHandler onPrivMsg;
  ActionHandler onAction;
  CtcpHandler onCtcp;
  DccChatHandler onDccChat;
  DccFileHandler onDccFileReceive;
  JoinHandler onJoin;
  JoinedHandler onJoined;
  PartHandler onPart;
  PartedHandler onParted;
  QuitHandler onQuit;
  Tkick onKick;
  Tkicked onKicked;
  TopicHandler onTopic;
  ModeHandler onMode;
  NamesHandler onNames;
  ChannelListHandler onList;
  WhoisHandler onWhois;
  WhoHandler onWho;
  NickChangeHandler onNickChange;
  NickChangedHandler onNickChanged;
  InviteHandler onInvite;
  // Why a TLS connection failed; onError with the same number and the
  // close follow.
  ClientTlsErrorHandler onTlsError;
  LoggedInHandler onLoggedIn;
  LoginFailedHandler onLoginFailed;

 protected:
  // Hands a finished line (CR LF included) to the client socket.
  virtual void transmit(const QByteArray& bytes);

 private:
  using LineHandler = void (IrcClient::*)(const QByteArray&);

  void clientDataAvailable();
  void sessionConnected(quint16 error);
  void sessionClosed();
  void socketError();
  void handleCtcp(const QByteArray& prefix, const QByteArray& first, const QByteArray& trailing,
                  const QByteArray& full);
  void sendCtcpReplies(const QByteArray& to, const QByteArray& ctcp);
  // Capability negotiation and the login, before registration ends.
  bool wantsLogin() const { return !saslAccount.isEmpty() && !saslPassword.isEmpty(); }
  bool handleNegotiationLine(const QByteArray& line);
  void endNegotiation();
  void startIdentResponder();
  void answerIdentQuery();

  ClientSocket* client_ = nullptr;
  ClientSocket* identResponder_ = nullptr;
  LineHandler lineHandler_ = &IrcClient::handleRegistrationLine;
  bool connected_ = false;
  QByteArray currentNick_;
  QByteArray serverName_;
  CtcpFloodGuard ctcpReplies_;
  QElapsedTimer clock_;
  // Capability negotiation runs from the connect until CAP END is sent or
  // the server welcomes us without it.
  bool negotiating_ = false;
  bool loggingIn_ = false;
  QList<irc::Capability> offered_;  // what CAP LS offered so far
  std::optional<QDateTime> lineTime_;
};
