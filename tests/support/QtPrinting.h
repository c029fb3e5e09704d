// How failing tests print Qt values: strings as quoted text with escapes for
// control and non-ASCII bytes, instead of raw bytes or object dumps.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

void PrintTo(const QByteArray& bytes, std::ostream* os);
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& texts, std::ostream* os);
void PrintTo(const QSize& size, std::ostream* os);
void PrintTo(const QPoint& point, std::ostream* os);
void PrintTo(const QRect& rect, std::ostream* os);
void PrintTo(const QColor& color, std::ostream* os);

inline std::ostream& operator<<(std::ostream& os, const QByteArray& bytes) {
  PrintTo(bytes, &os);
  return os;
}
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
  PrintTo(text, &os);
  return os;
}
