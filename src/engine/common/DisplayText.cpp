#include "DisplayText.h"

#include <QStringDecoder>

namespace {

// Windows-1252 in 0x80-0x9F; the five unassigned bytes map to the C1
// control of the same value, as Windows itself does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
  }
  return text;
}

// The embeddings, overrides (U+202A-U+202E) and isolates (U+2066-U+2069):
// one of them in a title or chat line would turn the rest of the line round.
// The natural direction of right-to-left letters needs none of them.
bool isDirectionControl(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The visible mark of a control character: its picture from the Control
// Pictures block, "␤" for the line breaks of Unicode, and the replacement
// character for the other C1 controls.
QChar controlMark(char16_t u) {
  if (u < 0x20) return QChar(char16_t(0x2400 + u));
  if (u == 0x7F) return QChar(char16_t(0x2421));
  if (u == 0x85 || u == 0x2028 || u == 0x2029) return QChar(char16_t(0x2424));
  return QChar(QChar::ReplacementCharacter);
}

bool keptControl(char16_t u) { return u == '\t' || u == 0x02 || u == 0x03 || u == 0x0F || u == 0x1F; }

bool isMarked(char16_t u) {
  return (u < 0x20 && !keptControl(u)) || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString displayText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return fromWindows1252(bytes);
  // Only valid UTF-8 can hold them: Windows-1252 has no such characters.
  text.removeIf(isDirectionControl);
  return text;
}

QString displayLine(const QByteArray& bytes) {
  QString text = displayText(bytes);
  for (QChar& c : text)
    if (isMarked(c.unicode())) c = controlMark(c.unicode());
  return text;
}
