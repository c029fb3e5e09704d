// IrcClient: the chat's IRC engine. It holds one client connection over a line
// socket, registers, splits every server line into its parts and reports
// what happened through its events; the command methods send the client's
// lines. It also answers CTCP requests and ident queries.
//
// Properties are plain values read at the next Connect (IdentServer and
// IdentPort when loading completes, see Loaded). Events are optional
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
using ErrorHandler = std::function<void(AsyncSocket* Sender, quint16 Error)>;
using ClientExceptionHandler =
    std::function<void(AsyncSocket* Sender, const std::exception& E, bool& CanClose)>;
using StartHandler = std::function<void()>;
using ServerMsgHandler = std::function<void(const QByteArray& command)>;
using PingHandler = std::function<void()>;
using ServerErrorHandler = std::function<void(const QByteArray& ErrorString)>;
using NoticeHandler = std::function<void(const QByteArray& nick, const QByteArray& content)>;
using MotdHandler = std::function<void(const QByteArray& line, bool EndOfMotd)>;
using NickInUseHandler = std::function<void(const QByteArray& nick)>;
using ChannelMsgHandler =
    std::function<void(const QByteArray& channelname, const QByteArray& content,
                       const QByteArray& nick, const QByteArray& ident, const QByteArray& mask)>;
using PrivMsgHandler = std::function<void(const QByteArray& nickname, const QByteArray& ident,
                                    const QByteArray& mask, const QByteArray& content)>;
using ActionHandler =
    std::function<void(const QByteArray& from, const QByteArray& content, const QByteArray& dest)>;
using CtcpHandler =
    std::function<void(const QByteArray& from, const QByteArray& command, const QByteArray& dest)>;
using DccChatHandler =
    std::function<void(const QByteArray& nick, const QByteArray& port, const QByteArray& address)>;
using DccFileHandler =
    std::function<void(const QByteArray& nick, const QByteArray& port, const QByteArray& address,
                       const QByteArray& filename, const QByteArray& filesize)>;
using JoinHandler = std::function<void(const QByteArray& nickname, const QByteArray& hostname,
                                 const QByteArray& channel)>;
using JoinedHandler = std::function<void(const QByteArray& channel)>;
using PartHandler = std::function<void(const QByteArray& nickname, const QByteArray& hostname,
                                 const QByteArray& channel, const QByteArray& reason)>;
using PartedHandler = std::function<void(const QByteArray& channel)>;
using QuitHandler = std::function<void(const QByteArray& nickname, const QByteArray& reason)>;
using Tkick = std::function<void(const QByteArray& victim, const QByteArray& nickname,
                                 const QByteArray& channel, const QByteArray& reason)>;
using Tkicked = std::function<void(const QByteArray& nickname, const QByteArray& channel,
                                   const QByteArray& reason)>;
using TopicHandler =
    std::function<void(const QByteArray& channel, const QByteArray& nick, const QByteArray& Topic)>;
using ModeHandler = std::function<void(const QByteArray& Nickname, const QByteArray& Destination,
                                 const QByteArray& Mode)>;
using NamesHandler = std::function<void(const QByteArray& commanicks, const QByteArray& channel)>;
using ChannelListHandler = std::function<void(const QByteArray& ChannelName, const QByteArray& Topic,
                                        int users, bool EndOfList)>;
using WhoisHandler = std::function<void(const QByteArray& info, bool EndOfWhois)>;
using WhoHandler = std::function<void(const QByteArray& info, bool EndOfWho)>;
using NickChangeHandler = std::function<void(const QByteArray& oldnick, const QByteArray& newnick)>;
using NickChangedHandler = std::function<void(const QByteArray& newnick, const QByteArray& oldnick)>;
using InviteHandler = std::function<void(const QByteArray& from, const QByteArray& channel)>;
// Error: the socket's TLS error number (certificate rejected, handshake
// failed, session broken); Reason: the TLS library's words for it.
using ClientTlsErrorHandler = std::function<void(quint16 Error, const QByteArray& Reason)>;
// The server confirmed the login: Account is the account now used.
using LoggedInHandler = std::function<void(const QByteArray& Account)>;
// The login did not come about; Numeric is the server's answer (902, 904,
// 905, 906) or 0 when the server offers no PLAIN login. Registration goes
// on without an account.
using LoginFailedHandler = std::function<void(int Numeric)>;

class IrcClient : public QObject {
  Q_OBJECT
 public:
  explicit IrcClient(QObject* AOwner = nullptr);
  ~IrcClient() override;

  // Published properties.
  bool IdentServer = false;
  bool ReplyToPing = false;  // stored only: server PINGs are always answered
  bool ReplyToCTCP = false;
  QByteArray IrcServer;
  QByteArray IrcPort;
  QByteArray IrcNick;
  QByteArray IrcName;
  QByteArray IrcUser;
  QByteArray VersionReply;
  QByteArray socksPort;
  QByteArray SocksServer;
  QByteArray SocksPassword;
  bool UseTls = false;  // TLS with the server, on top of the proxy when one is set
  int IdentPort = 113;  // where the ident responder listens
  // The account to log in with (SASL PLAIN) while registering; no login
  // when either is empty.
  QByteArray SaslAccount;
  QByteArray SaslPassword;

  // State.
  bool Connected() const { return FConnected; }
  QByteArray CurrentNick() const { return FCurrentNick; }
  QByteArray ServerName() const { return FServerName; }
  ClientSocket* Client() const { return FClient; }
  // Whether the ident responder listens.
  bool IdentListening() const { return FIdentResponder != nullptr; }
  // While an event of a received line runs: the time the server gave the
  // line (its "time" tag, UTC), if it gave one.
  const std::optional<QDateTime>& LineTime() const { return FLineTime; }

  // Called by the owner once its property values are set: fires OnStarted,
  // then starts the ident responder when IdentServer is true.
  void Loaded();

  void Connect();
  // Force: closes without a QUIT; the lines sent before still reach the
  // server, which closes its side (bounded, in the background). Otherwise
  // sends QUIT with Reason and leaves the close to the server.
  void Disconnect(bool Force, const QByteArray& Reason);

  // Commands; every line leaves through SendLine.
  void SendLine(const QByteArray& Line);
  void PrivMsg(const QByteArray& Dest, const QByteArray& Text);
  void Whois(const QByteArray& Nick, const QByteArray& Extra);
  void Join(const QByteArray& Channel, const QByteArray& Key);
  void Part(const QByteArray& Channel, const QByteArray& Reason);
  void Quit(const QByteArray& Reason);
  void CtcpReply(const QByteArray& Dest, const QByteArray& Text);
  void ChangeNick(const QByteArray& NewNick);
  void SendUser(const QByteArray& Nick, const QByteArray& User, const QByteArray& Mode,
                const QByteArray& Name);

  // The two line handlers: HandleRegistrationLine from Connect until the end
  // of the message of the day, HandleServerLine afterwards. Each takes one
  // received line with its line end.
  void HandleRegistrationLine(const QByteArray& Received);
  void HandleServerLine(const QByteArray& Received);

  ConnectHandler OnConnect;
  DisconnectHandler OnDisconnect;
  ErrorHandler OnError;
  ClientExceptionHandler OnBgException;
  StartHandler OnStarted;
  ServerMsgHandler OnServer;
  PingHandler OnServerPing;
  ServerErrorHandler OnServerError;
  NoticeHandler OnNotice;
  MotdHandler OnMOTD;
  NickInUseHandler OnNickInUse;
  ChannelMsgHandler OnChannelMsg;
  PrivMsgHandler OnPrivMsg;
  ActionHandler OnAction;
  CtcpHandler OnCtcp;
  DccChatHandler OnDCCChat;
  DccFileHandler OnDCCFileReceive;
  JoinHandler OnJoin;
  JoinedHandler OnJoined;
  PartHandler OnPart;
  PartedHandler OnParted;
  QuitHandler OnQuit;
  Tkick OnKick;
  Tkicked OnKicked;
  TopicHandler OnTopic;
  ModeHandler OnMode;
  NamesHandler OnNames;
  ChannelListHandler OnList;
  WhoisHandler OnWhois;
  WhoHandler OnWho;
  NickChangeHandler OnNickChange;
  NickChangedHandler OnNickChanged;
  InviteHandler OnInvite;
  // Why a TLS connection failed; OnError with the same number and the
  // close follow.
  ClientTlsErrorHandler OnTlsError;
  LoggedInHandler OnLoggedIn;
  LoginFailedHandler OnLoginFailed;

 protected:
  // Hands a finished line (CR LF included) to the client socket.
  virtual void Transmit(const QByteArray& Bytes);

 private:
  using LineHandler = void (IrcClient::*)(const QByteArray&);

  void ClientDataAvailable();
  void SessionConnected(quint16 Error);
  void SessionClosed();
  void SocketError();
  void HandleCtcp(const QByteArray& prefix, const QByteArray& first, const QByteArray& trailing,
                  const QByteArray& full);
  void SendCtcpReplies(const QByteArray& to, const QByteArray& ctcp);
  // Capability negotiation and the login, before registration ends.
  bool WantsLogin() const { return !SaslAccount.isEmpty() && !SaslPassword.isEmpty(); }
  bool HandleNegotiationLine(const QByteArray& line);
  void EndNegotiation();
  void StartIdentResponder();
  void AnswerIdentQuery();

  ClientSocket* FClient = nullptr;
  ClientSocket* FIdentResponder = nullptr;
  LineHandler FLineHandler = &IrcClient::HandleRegistrationLine;
  bool FConnected = false;
  QByteArray FCurrentNick;
  QByteArray FServerName;
  CtcpFloodGuard FCtcpReplies;
  QElapsedTimer FClock;
  // Capability negotiation runs from the connect until CAP END is sent or
  // the server welcomes us without it.
  bool FNegotiating = false;
  bool FLoggingIn = false;
  QList<irc::Capability> FOffered;  // what CAP LS offered so far
  std::optional<QDateTime> FLineTime;
};
