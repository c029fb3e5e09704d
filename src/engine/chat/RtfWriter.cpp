/*
 * Turns a text document into RTF bytes and saves them. Each block becomes a paragraph, and each
 * fragment becomes a group holding its colour index, an optional highlight, bold, and its escaped
 * text. Colours are numbered in the order they are first met while the body is built, so the
 * colour table is put in front only at the end.
 */
#include "RtfWriter.h"

#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>

namespace irc {

namespace {

// Colour table indexes, 1-based (0 is the reader's automatic colour).
class ColorTable {
 public:
  // Colours are keyed by RGB value, so two colours that differ only in alpha share an entry. A new
  // colour gets the next number and its table entry: the first colour met is 1, the next new one
  // 2.
  int index(const QColor& color) {
    const QRgb rgb = color.rgb();
    const auto found = indexes_.constFind(rgb);
    if (found != indexes_.constEnd()) return *found;
    const int index = int(indexes_.size()) + 1;
    indexes_.insert(rgb, index);
    table_ += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue" +
              QByteArray::number(qBlue(rgb)) + ';';
    return index;
  }
  // The ";" right after the control word is the empty entry 0.
  QByteArray table() const { return "{\\colortbl;" + table_ + '}'; }

 private:
  QHash<QRgb, int> indexes_;
  QByteArray table_;
};

char windows1252Fallback(QChar c) {
  // Results are cached per character, so each distinct character is encoded only once. A missing
  // encoder, or a character that does not map to a single byte of 0x80 or more, gives '?'.
  static QHash<char16_t, char> cache;
  const auto found = cache.constFind(c.unicode());
  if (found != cache.constEnd()) return *found;
  QStringEncoder encoder("windows-1252", QStringEncoder::Flag::Stateless);
  const QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(QString(c))) : QByteArray();
  const char fallback = !encoder.hasError() && bytes.size() == 1 && uchar(bytes[0]) >= 0x80 ? bytes[0] : '?';
  cache.insert(c.unicode(), fallback);
  return fallback;
}

void appendEscaped(QByteArray& out, const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += char(u);
    } else {
      // \u takes a signed 16-bit number; one fallback byte follows (\uc1).
      out += "\\u" + QByteArray::number(qint16(u));
      // Below 0x80 only control characters and DEL reach this branch, and they fall back to '?'.
      const char fallback = u < 0x80 ? '?' : windows1252Fallback(c);
      if (uchar(fallback) >= 0x80)
        out += "\\'" + QByteArray::number(uchar(fallback), 16).rightJustified(2, '0');
      else
        out += fallback;
    }
  }
}

}  // namespace

QByteArray chatRtf(const QTextDocument& document) {
  ColorTable colors;
  QByteArray body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Paragraph marks go between blocks, so none follows the last one.
    if (block != document.begin()) body += "\\par\n";
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      body += "{\\cf" + QByteArray::number(colors.index(format.foreground().color()));
      if (format.background().style() != Qt::NoBrush)
        body += "\\highlight" + QByteArray::number(colors.index(format.background().color()));
      if (format.fontWeight() >= QFont::Bold) body += "\\b";
      // The space ends the last control word, so text starting with a letter or digit cannot run
      // into it.
      body += ' ';
      appendEscaped(body, fragment.text());
      body += '}';
    }
  }
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Verdana;}}" + colors.table() + "\n\\f0\\fs16 " +
         body + "}\n";
}

QString rtfFileName(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".rtf");
}

bool saveChatRtf(const QTextDocument& document, const QString& path, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = file.errorString();
    return false;
  }
  file.write(chatRtf(document));
  if (!file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace irc
