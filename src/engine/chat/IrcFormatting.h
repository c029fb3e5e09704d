// How one chat line becomes formatted text: the IRC control characters for
// bold ([B], 2), colour ([K], 3), plain ([O], 15) and underline ([U], 31)
// are removed, bold stretches and colour codes become runs of text formats.
// Everything is located by the characters of the displayed line, so text
// decoded from multi-byte UTF-8 keeps its colours where they belong. The
// runs are then written at the end of the chat view's document.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>
#include <functional>
#include <optional>

class QTextDocument;

namespace irc {

inline constexpr char kBold = '\x02';
inline constexpr char kColor = '\x03';
inline constexpr char kPlain = '\x0F';
inline constexpr char kUnderline = '\x1F';

// The sixteen IRC colours; 16 and above (and anything negative) are black.
QColor ircColor(int number);

// One colour code of a line: 1-based Start in the displayed line, Length
// characters to the next code (or to the end), Fore 0..99, Back 0..99 or -1.
struct ColorSpan {
  int start = 0;
  int length = 0;
  int fore = -1;
  int back = -1;
  bool operator==(const ColorSpan&) const = default;
};

// Removes every colour code from S and returns one span per code. A code is
// [K] with up to two foreground digits, then only after them an optional
// "," that belongs to the code even without digits, and up to two
// background digits. A code without a background keeps the previous one of
// the line; a bare [K] resets to black on the view's own background.
// `along`, when given, holds one value per character of S and loses the
// same characters.
QList<ColorSpan> parseColorCodes(QString& s, QList<int>* along = nullptr);

// Deletes every occurrence of piece from text.
void removeAll(QString& text, QChar piece);

// The text without its formatting codes: what a line shows, unformatted.
QString plainText(QString text);

// A stretch of a written line in one format; `fore` and `back` are invalid
// where the view's own colours show. A stretch with an address is a link to
// it, underlined in the colours of its place in the line.
struct ChatRun {
  int start = 0;  // 0-based in ChatLineText::text
  int length = 0;
  QColor fore;
  QColor back;
  bool bold = false;
  QString link;
  bool operator==(const ChatRun&) const = default;
};

struct ChatLineText {
  QString text;
  QList<ChatRun> runs;       // cover text from start to end, in order
  bool highlighted = false;  // the line names the user: marked as a whole
};

// The background of a highlighted line where the line sets none.
QColor highlightBackground();

// The colour of a line's text after its time prefix: navy for status lines
// ("***"), maroon for event lines ("**"), black for messages.
QColor lineClassColor(const QByteArray& line);

// The time prefix: "(" + time in the locale's long format, without a
// time zone, + ") ".
QString chatTimePrefix(const QTime& time = QTime::currentTime());
// The time prefix of a line the server dated (sent, UTC), in local time; of
// any other line the time it is written.
QString lineTimePrefix(const std::optional<QDateTime>& sent);

// One line as it is shown: prefix + line with its formatting codes turned
// into formats, its web addresses into links (findLinks, before the codes
// are removed, so no code is part of an address), and every line break and
// other control character shown as a mark (displayLine). The prefix is
// always plain black.
ChatLineText formatChatLine(const QString& prefix, const QByteArray& line, bool highlighted = false);

// A line shown as it is, in the view's own colours, with its web addresses
// as links.
ChatLineText linkedLine(const QString& line);

// Appends the line as the document's new last block (the first line fills
// the empty first block), as one undo step.
void appendChatLine(QTextDocument& document, const ChatLineText& line);

// Writes lines at the end of a growing document through one cursor kept
// there. The lines written within one frame form one edit block, so the
// document's layout hears of them once and lays out only what is shown,
// not every line as it arrives; the text is in the document at once.
// afterBatch runs when such a block has been closed.
class ChatDocumentWriter {
 public:
  explicit ChatDocumentWriter(QTextDocument& document, std::function<void()> afterBatch = {});
  // Closes an open block.
  ~ChatDocumentWriter();
  ChatDocumentWriter(const ChatDocumentWriter&) = delete;
  ChatDocumentWriter& operator=(const ChatDocumentWriter&) = delete;

  void append(const ChatLineText& line);

 private:
  void endBatch();
  QTextCharFormat format(const ChatRun& run);

  QTextCursor cursor_;
  std::function<void()> afterBatch_;
  // Lines use few colour combinations: one format each.
  QHash<quint64, QTextCharFormat> formats_;
  bool batchOpen_ = false;
  QObject closer_;  // context of the pending close; gone with the writer
};

}  // namespace irc
