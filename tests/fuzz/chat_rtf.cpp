// Chat lines with any formatting codes, written to the chat document and
// saved as RTF: the codes leave no control character behind and their runs
// cover the line; the RTF is well formed (balanced groups, ASCII only,
// colours from its table) and reads back to the document's text.
//
// Input: chat lines as received, separated by LF.
#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>

#include "FuzzSupport.h"
#include "IrcFormatting.h"
#include "RtfWriter.h"

using namespace irc;

namespace {

// Reads the RTF the chat writes: groups, control words, escaped symbols,
// \u with one fallback character, \' bytes; the font and colour tables are
// skipped, their colours counted. Returns the text with \par as LF, or
// nothing when the RTF is not well formed.
struct RtfReader {
  QByteArray rtf;
  qsizetype at = 0;
  int colors = 0;
  QList<int> colorUses;

  bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  std::optional<QString> read() {
    QString text;
    int depth = 0;
    int skipDepth = 0;  // inside a table: its depth
    int skipFallback = 0;
    bool colorTable = false;
    // A character of the text, of a table, or the fallback after \u.
    const auto literal = [&](char c) {
      if (skipDepth)
        colors += colorTable && c == ';';
      else if (skipFallback)
        --skipFallback;
      else
        text += QLatin1Char(c);
    };
    while (at < rtf.size()) {
      const char c = rtf[at++];
      if (uchar(c) >= 0x80 || (uchar(c) < 0x20 && c != '\n')) return std::nullopt;
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (depth-- == 0) return std::nullopt;
        if (skipDepth > depth) skipDepth = 0, colorTable = false;
        if (depth == 0 && at != rtf.size() - 1) return std::nullopt;  // one group, then LF
      } else if (c == '\n') {
        continue;
      } else if (c != '\\') {
        literal(c);
      } else {
        if (at >= rtf.size()) return std::nullopt;
        const char s = rtf[at];
        if (s == '\\' || s == '{' || s == '}') {
          ++at;
          literal(s);
          continue;
        }
        if (s == '\'') {
          if (at + 3 > rtf.size()) return std::nullopt;
          bool ok = false;
          rtf.mid(at + 1, 2).toInt(&ok, 16);
          if (!ok || !skipFallback) return std::nullopt;  // only as the fallback of \u
          --skipFallback;
          at += 3;
          continue;
        }
        if (!isLetter(s)) return std::nullopt;
        const qsizetype begin = at;
        while (at < rtf.size() && isLetter(rtf[at])) ++at;
        const QByteArray word = rtf.mid(begin, at - begin);
        const qsizetype numberBegin = at;
        if (at < rtf.size() && rtf[at] == '-') ++at;
        while (at < rtf.size() && rtf[at] >= '0' && rtf[at] <= '9') ++at;
        const QByteArray number = rtf.mid(numberBegin, at - numberBegin);
        if (at < rtf.size() && rtf[at] == ' ') ++at;
        if (word == "fonttbl" || word == "colortbl") {
          skipDepth = depth;
          colorTable = word == "colortbl";
        } else if (word == "u") {
          bool ok = false;
          const int unit = number.toInt(&ok);
          if (!ok || unit < -32768 || unit > 32767) return std::nullopt;
          text += QChar(char16_t(unit));
          skipFallback = 1;
        } else if (word == "par") {
          text += QLatin1Char('\n');
        } else if (word == "cf" || word == "highlight") {
          colorUses.append(number.toInt());
        }
      }
    }
    if (depth != 0) return std::nullopt;
    return text;
  }
};

}  // namespace

FUZZ_WITH_QT_APP

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  QTextDocument document;
  for (const QByteArray& line : input.split('\n')) {
    const ChatLineText shown = formatChatLine(QStringLiteral("(12:00:00) "), line);
    for (const QChar code : {kBold, kColor, kPlain, kUnderline}) FUZZ_CHECK(!shown.text.contains(code));
    int next = 0;
    for (const ChatRun& run : shown.runs) {
      FUZZ_CHECK(run.start == next && run.length > 0);
      next += run.length;
    }
    FUZZ_CHECK(next == shown.text.size());
    appendChatLine(document, shown);
  }

  // Whatever a line holds, it stays one line of the view.
  FUZZ_CHECK(document.blockCount() == input.count('\n') + 1);
  QStringList blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) blocks.append(block.text());
  RtfReader reader;
  reader.rtf = chatRtf(document);
  const std::optional<QString> text = reader.read();
  FUZZ_CHECK(text.has_value());
  FUZZ_CHECK(*text == blocks.join(QLatin1Char('\n')));
  for (const int color : reader.colorUses) FUZZ_CHECK(color >= 1 && color <= reader.colors);
  return 0;
}
