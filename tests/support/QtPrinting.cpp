#include "QtPrinting.h"

#include <cstdio>

void PrintTo(const QByteArray& bytes, std::ostream* os) {
  *os << '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\r': *os << "\\r"; break;
      case '\n': *os << "\\n"; break;
      case '\t': *os << "\\t"; break;
      case '"': *os << "\\\""; break;
      case '\\': *os << "\\\\"; break;
      default:
        if (byte < 0x20 || byte >= 0x7f) {
          char escaped[5];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          *os << escaped;
        } else {
          *os << c;
        }
    }
  }
  *os << '"';
}

void PrintTo(const QString& text, std::ostream* os) {
  // Text prints as the UTF-8 it is; line ends and control characters stay
  // visible.
  QString shown;
  for (const QChar c : text) {
    if (c == QLatin1Char('\r'))
      shown += QStringLiteral("\\r");
    else if (c == QLatin1Char('\n'))
      shown += QStringLiteral("\\n");
    else if (c.unicode() < 0x20)
      shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      shown += c;
  }
  *os << "u\"" << shown.toStdString() << '"';
}

void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(texts[i], os);
  }
  *os << '}';
}

void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << " x " << size.height(); }

void PrintTo(const QPoint& point, std::ostream* os) { *os << '(' << point.x() << ", " << point.y() << ')'; }

void PrintTo(const QRect& rect, std::ostream* os) {
  *os << '(' << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

void PrintTo(const QColor& color, std::ostream* os) {
  *os << "rgb(" << color.red() << ", " << color.green() << ", " << color.blue() << ')';
  if (color.alpha() != 255) *os << " alpha " << color.alpha();
}
