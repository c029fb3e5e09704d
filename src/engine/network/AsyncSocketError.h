// Raised to the caller when a socket error occurs and no onError handler is
// assigned.
#pragma once

#include <QString>

#include <stdexcept>

class AsyncSocketError : public std::runtime_error {
 public:
  explicit AsyncSocketError(const QString& msg) : std::runtime_error(msg.toStdString()), text_(msg) {}
  const QString& message() const { return text_; }

 private:
  QString text_;
};
