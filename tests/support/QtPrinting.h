// How failing tests print Qt values: strings as quoted text with escapes for
// control and non-ASCII bytes, instead of raw bytes or object dumps.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

void PrintTo(const QByteArray& bytes, std::ostream* os);
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& texts, std::ostream* os);

inline std::ostream& operator<<(std::ostream& os, const QByteArray& bytes) {
  PrintTo(bytes, &os);
  return os;
}
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
  PrintTo(text, &os);
  return os;
}
