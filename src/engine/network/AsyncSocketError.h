// Raised to the caller when a socket error occurs and no OnError handler is
// assigned.
#pragma once

#include <QString>

#include <stdexcept>

class AsyncSocketError : public std::runtime_error {
 public:
  explicit AsyncSocketError(const QString& Msg)
      : std::runtime_error(Msg.toStdString()), Text(Msg) {}
  const QString& Message() const { return Text; }

 private:
  QString Text;
};
