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
  explicit SocketProbe(ClientSocket& socket, bool handleErrors = true) : s(socket) {
    s.onSessionConnected = [this](AsyncSocket*, quint16 e) { add("connected", e); };
    s.onSessionClosed = [this](AsyncSocket*, quint16 e) { add("closed", e); };
    s.onDataAvailable = [this](AsyncSocket*, quint16) {
      const QByteArray bytes = s.receiveText();
      if (bytes.isEmpty()) return;
      data << bytes;
      events << "data " + QString::fromLatin1(bytes);
      if (onData) onData(bytes);
    };
    if (handleErrors) s.onError = [this](AsyncSocket*) { add("error", s.lastError()); };
    s.onSocksError = [this](AsyncSocket*, int e, const QString& msg) {
      events << QStringLiteral("socks-error %1 %2").arg(e).arg(msg);
    };
    s.onSocksAuthState = [this](AsyncSocket*, SocksAuthState a) { add("auth", a); };
  }

  void add(const char* what, int value) { events << QStringLiteral("%1 %2").arg(what).arg(value); }
  bool has(const QString& event) const { return events.contains(event); }
  bool waitFor(const QString& event, int timeoutMs = 20000) const {
    return sockpeers::waitFor([&] { return has(event); }, timeoutMs);
  }
  bool waitData(int count, int timeoutMs = 20000) const {
    return sockpeers::waitFor([&] { return data.size() >= count; }, timeoutMs);
  }
  // Waits until some received line contains Text.
  bool waitText(const QByteArray& text, int timeoutMs = 20000) const {
    return sockpeers::waitFor(
        [&] {
          for (const QByteArray& d : data)
            if (d.contains(text)) return true;
          return false;
        },
        timeoutMs);
  }

  ClientSocket& s;
  QStringList events;
  QList<QByteArray> data;
  std::function<void(const QByteArray&)> onData;  // runs after recording
};

// The text of the AsyncSocketError that Fn raises; empty when none.
inline QString raised(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AsyncSocketError& e) {
    return e.message();
  }
  return {};
}

}  // namespace sockpeers
