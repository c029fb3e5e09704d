/*
 * Turns chat lines with IRC formatting codes into plain text plus formatted runs, and writes those
 * runs into a QTextDocument. formatChatLine finds links on a copy whose colour codes are masked.
 * It then drops bold, underline and plain codes while recording bold and link bits for each
 * character. parseColorCodes removes colour codes from the text and the attributes together, which
 * keeps their indexes aligned, and runs merges equal neighbours. appendChatLine writes one line in
 * its own edit block; ChatDocumentWriter keeps a block open for a frame-long batch and caches
 * character formats.
 */
#include "IrcFormatting.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <array>
#include <numeric>

#include "ChatLinks.h"
#include "DisplayText.h"

namespace irc {

QColor ircColor(int number) {
  static constexpr std::array<QRgb, 16> kColors = {
      qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(0, 0, 128),     qRgb(0, 128, 0),
      qRgb(255, 0, 0),     qRgb(128, 0, 0),   qRgb(128, 0, 128),   qRgb(252, 127, 0),
      qRgb(255, 255, 0),   qRgb(0, 255, 0),   qRgb(0, 128, 128),   qRgb(0, 255, 255),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(128, 128, 128), qRgb(192, 192, 192)};
  // readNumber can return up to 99; anything outside 0–15 gives black.
  if (number < 0 || number >= int(kColors.size())) return QColor(0, 0, 0);
  return QColor(kColors[number]);
}

namespace {

bool isDigit(const QString& s, qsizetype index) { return index < s.size() && s[index] >= u'0' && s[index] <= u'9'; }

// Reads one or two digits at index; advances index past them.
int readNumber(const QString& s, qsizetype& index) {
  // The caller has already checked that index holds a digit.
  int number = s[index].unicode() - u'0';
  ++index;
  if (isDigit(s, index)) {
    number = number * 10 + (s[index].unicode() - u'0');
    ++index;
  }
  return number;
}

}  // namespace

QList<ColorSpan> parseColorCodes(QString& s, QList<int>* along) {
  QList<ColorSpan> spans;
  int lastBack = -1;
  qsizetype p = s.indexOf(QChar(kColor));
  while (p >= 0) {
    ColorSpan span;
    // start is one above the 0-based index where the coloured text begins once the code is
    // removed; formatChatLine subtracts the 1.
    span.start = int(p) + 1;
    qsizetype end = p + 1;  // past the [K]
    if (isDigit(s, end)) {
      span.fore = readNumber(s, end);
      if (end < s.size() && s[end] == u',') {
        ++end;
        if (isDigit(s, end)) span.back = readNumber(s, end);
      }
    }
    // A code without a background inherits the previous span's: codes "4,2" then "5" give the
    // second span foreground 5 on background 2.
    if (span.back == -1) span.back = lastBack;
    lastBack = span.back;
    // A bare code resets to colour 1 with no background and ends the inheritance.
    if (span.fore == -1) {
      span.fore = 1;
      span.back = -1;
      lastBack = -1;
    }
    s.remove(p, end - p);
    if (along) along->remove(p, end - p);
    // The code is already removed, so the length runs in stripped positions up to the next code or
    // the end.
    const qsizetype q = s.indexOf(QChar(kColor), p);
    span.length = int(q >= 0 ? q - p : s.size() - p);
    spans.append(span);
    p = q;
  }
  return spans;
}

void removeAll(QString& text, QChar piece) { text.remove(piece); }

QString plainText(QString text) {
  // Colour information is discarded, and underline codes are removed along with bold and plain.
  for (const char code : {kPlain, kBold, kUnderline}) removeAll(text, QChar(code));
  parseColorCodes(text);
  return text;
}

QColor lineClassColor(const QByteArray& line) {
  // "***" is tested first because every "***" line also starts with "**".
  if (line.startsWith("***")) return QColor(0, 0, 128);
  if (line.startsWith("**")) return QColor(128, 0, 0);
  return QColor(0, 0, 0);
}

QString chatTimePrefix(const QTime& time) {
  static const QString format = [] {
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // The format is built once on the first call; removing "t" tokens and the whitespace before
    // them leaves local time only.
    f.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));  // the time zone
    return f.trimmed();
  }();
  return QLatin1Char('(') + QLocale::system().toString(time, format) + QStringLiteral(") ");
}

QString lineTimePrefix(const std::optional<QDateTime>& sent) {
  // With no send time, the current local time is used.
  return chatTimePrefix(sent ? sent->toLocalTime().time() : QTime::currentTime());
}

QColor highlightBackground() { return QColor(255, 228, 160); }

namespace {

// Per character of a line: whether it is bold, and which link it is part of.
constexpr int kBoldBit = 1;
// Bit 0 is bold and the higher bits are the link index + 1: 5 means bold inside links[1].
int linkNumber(int attributes) { return attributes >> 1; }  // 0: none, else index + 1

// Runs over the characters of text, one per stretch of equal formats.
QList<ChatRun> runs(const QString& text, const QList<QColor>& fore, const QList<QColor>& back,
                    const QList<int>& attributes, const QList<LinkSpan>& links) {
  QList<ChatRun> runs;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int link = linkNumber(attributes[i]);
    const QString address = link ? links[link - 1].address : QString();
    const bool bold = attributes[i] & kBoldBit;
    if (!runs.isEmpty()) {
      ChatRun& last = runs.last();
      // The link-number check keeps two touching links apart even when their addresses are equal.
      if (last.fore == fore[i] && last.back == back[i] && last.bold == bold && last.link == address &&
          (!link || linkNumber(attributes[i - 1]) == link)) {
        ++last.length;
        continue;
      }
    }
    runs.append(ChatRun{int(i), 1, fore[i], back[i], bold, address});
  }
  return runs;
}

// Marks the characters of each link in attributes.
void markLinks(const QList<LinkSpan>& links, QList<int>& attributes) {
  for (qsizetype n = 0; n < links.size(); ++n)
    for (qsizetype i = links[n].start; i < links[n].start + links[n].length; ++i) attributes[i] |= int(n + 1) << 1;
}

// text with every character of its colour codes turned into the colour
// character: the digits of a code are neither part of a link nor a word
// before one.
QString colorCodesMasked(const QString& text) {
  QString stripped = text;
  QList<int> index(text.size());
  std::iota(index.begin(), index.end(), 0);
  // index follows original positions through the removal. For "[K]12ab", only 3 and 4 survive, so
  // the code digits become the colour character in masked.
  parseColorCodes(stripped, &index);
  QString masked(text.size(), QChar(kColor));
  for (const int kept : index) masked[kept] = text[kept];
  return masked;
}

}  // namespace

ChatLineText formatChatLine(const QString& prefix, const QByteArray& line, bool highlighted) {
  const QString shown = prefix + displayLine(line);
  // masked has the same length as shown, so link spans index shown; marks then travel with their
  // characters through the stripping below.
  const QList<LinkSpan> links = findLinks(colorCodesMasked(shown));
  QList<int> marks(shown.size(), 0);
  markLinks(links, marks);

  // Bold by pairs of [B]: each character remembers whether it stands inside.
  QString text;
  QList<int> attributes;
  text.reserve(shown.size());
  attributes.reserve(shown.size());
  bool inBold = false;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar c = shown[i];
    // Each bold code toggles the state and is dropped, as are underline and plain codes, so
    // underline is never rendered.
    if (c == QChar(kBold)) {
      inBold = !inBold;
    } else if (c != QChar(kUnderline) && c != QChar(kPlain)) {
      text.append(c);
      attributes.append(marks[i] | (inBold ? kBoldBit : 0));
    }
  }
  // Codes are removed from attributes in step, so attributes[i] still describes text[i].
  const QList<ColorSpan> spans = parseColorCodes(text, &attributes);

  // One colour per character, later spans over earlier ones.
  const QColor classColor = lineClassColor(line);
  QList<QColor> fore(text.size(), classColor);
  QList<QColor> back(text.size());
  // The prefix, the time, stays black whatever the line class.
  for (qsizetype i = 0; i < qMin<qsizetype>(prefix.size(), text.size()); ++i) fore[i] = Qt::black;
  for (const ColorSpan& span : spans) {
    for (int i = span.start - 1; i < span.start - 1 + span.length; ++i) {
      fore[i] = ircColor(span.fore);
      // A span without a background leaves the invalid default colour, so runFormat sets no
      // background.
      if (span.back >= 0) back[i] = ircColor(span.back);
    }
  }
  return ChatLineText{text, runs(text, fore, back, attributes, links), highlighted};
}

ChatLineText linkedLine(const QString& line) {
  const QList<LinkSpan> links = findLinks(line);
  QList<int> attributes(line.size(), 0);
  markLinks(links, attributes);
  // Invalid colours leave only link formatting; the text keeps its default colours.
  return ChatLineText{line, runs(line, QList<QColor>(line.size()), QList<QColor>(line.size()), attributes, links)};
}

namespace {

QTextCharFormat runFormat(const ChatRun& run) {
  QTextCharFormat format;
  if (run.fore.isValid()) format.setForeground(run.fore);
  if (run.back.isValid()) format.setBackground(run.back);
  if (run.bold) format.setFontWeight(QFont::Bold);
  if (!run.link.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(run.link);
    format.setFontUnderline(true);
  }
  return format;
}

// Lines arriving one by one are gathered for one frame, so the view is laid
// out and painted at most once a frame however fast they come.
constexpr int kBatchMs = 16;

// Inserts the line at the cursor, which stands at the document's end.
template <typename FormatOf>
void insertLine(QTextCursor& cursor, const ChatLineText& line, FormatOf formatOf) {
  QTextBlockFormat block;
  if (line.highlighted) block.setBackground(highlightBackground());
  // An empty document's existing block is reused, so no blank first line appears; otherwise each
  // line opens a new block.
  if (cursor.document()->isEmpty())
    cursor.setBlockFormat(block);
  else
    cursor.insertBlock(block, QTextCharFormat());
  for (const ChatRun& run : line.runs) cursor.insertText(line.text.mid(run.start, run.length), formatOf(run));
}

}  // namespace

void appendChatLine(QTextDocument& document, const ChatLineText& line) {
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  // The line's inserts form a single undo step.
  cursor.beginEditBlock();
  insertLine(cursor, line, runFormat);
  cursor.endEditBlock();
}

ChatDocumentWriter::ChatDocumentWriter(QTextDocument& document, std::function<void()> afterBatch)
    : cursor_(&document), afterBatch_(std::move(afterBatch)) {
  cursor_.movePosition(QTextCursor::End);
}

ChatDocumentWriter::~ChatDocumentWriter() {
  // An open batch is closed here so the edit block does not outlive the writer.
  if (batchOpen_) cursor_.endEditBlock();
}

void ChatDocumentWriter::append(const ChatLineText& line) {
  if (!batchOpen_) {
    batchOpen_ = true;
    cursor_.beginEditBlock();
    // The first line of a batch opens the edit block and schedules endBatch kBatchMs later; lines
    // arriving before then join the same block.
    QTimer::singleShot(kBatchMs, &closer_, [this] { endBatch(); });
  }
  insertLine(cursor_, line, [this](const ChatRun& run) { return format(run); });
}

void ChatDocumentWriter::endBatch() {
  if (!batchOpen_) return;
  batchOpen_ = false;
  cursor_.endEditBlock();
  // afterBatch_ runs once per batch, after the block has closed.
  if (afterBatch_) afterBatch_();
}

QTextCharFormat ChatDocumentWriter::format(const ChatRun& run) {
  if (!run.link.isEmpty()) return runFormat(run);  // each address its own
  // The key packs foreground RGB in bits 0–23, background RGB in bits 24–47, background validity
  // in bit 48 and bold in bit 49; alpha is masked off.
  const quint64 key = quint64(run.fore.rgb() & 0xFFFFFF) | quint64(run.back.rgb() & 0xFFFFFF) << 24 |
                      quint64(run.back.isValid()) << 48 | quint64(run.bold) << 49;
  auto found = formats_.find(key);
  if (found == formats_.end()) found = formats_.insert(key, runFormat(run));
  return *found;
}

}  // namespace irc
