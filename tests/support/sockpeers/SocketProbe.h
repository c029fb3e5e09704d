// Records what a ClientSocket under test reports, in order, as short texts
// ("connected 0", "data <bytes>", "closed 10054", "error 10057",
// "socks-error 20008 connection refused", "auth 1", "state 4"...).
// Header only: the test programs link the socket library themselves.
#pragma once

#include "ClientSocket.h"
#include "ScriptedPeer.h"

#include <QStringList>

#include <functional>

namespace sockpeers {

struct SocketProbe {
  explicit SocketProbe(ClientSocket& Socket, bool HandleErrors = true) : S(Socket) {
    S.OnSessionConnected = [this](AsyncSocket*, quint16 e) { add("connected", e); };
    S.OnSessionClosed = [this](AsyncSocket*, quint16 e) { add("closed", e); };
    S.OnDataAvailable = [this](AsyncSocket*, quint16) {
      const QByteArray bytes = S.ReceiveText();
      if (bytes.isEmpty()) return;
      Data << bytes;
      Events << "data " + QString::fromLatin1(bytes);
      if (OnData) OnData(bytes);
    };
    if (HandleErrors)
      S.OnError = [this](AsyncSocket*) { add("error", S.LastError()); };
    S.OnSocksError = [this](AsyncSocket*, int e, const QString& msg) {
      Events << QStringLiteral("socks-error %1 %2").arg(e).arg(msg);
    };
    S.OnSocksAuthState = [this](AsyncSocket*, SocksAuthState a) { add("auth", a); };
  }

  void add(const char* What, int Value) { Events << QStringLiteral("%1 %2").arg(What).arg(Value); }
  bool has(const QString& Event) const { return Events.contains(Event); }
  bool waitFor(const QString& Event, int TimeoutMs = 20000) const {
    return sockpeers::waitFor([&] { return has(Event); }, TimeoutMs);
  }
  bool waitData(int Count, int TimeoutMs = 20000) const {
    return sockpeers::waitFor([&] { return Data.size() >= Count; }, TimeoutMs);
  }
  // Waits until some received line contains Text.
  bool waitText(const QByteArray& Text, int TimeoutMs = 20000) const {
    return sockpeers::waitFor(
        [&] {
          for (const QByteArray& d : Data)
            if (d.contains(Text)) return true;
          return false;
        },
        TimeoutMs);
  }

  ClientSocket& S;
  QStringList Events;
  QList<QByteArray> Data;
  std::function<void(const QByteArray&)> OnData;  // runs after recording
};

// The text of the AsyncSocketError that Fn raises; empty when none.
inline QString raised(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const AsyncSocketError& e) {
    return e.Message();
  }
  return {};
}

}  // namespace sockpeers
