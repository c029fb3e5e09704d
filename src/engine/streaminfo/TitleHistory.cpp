/*
 * Keeps the played titles in one section of an IniFile, one key per entry numbered from 1 for the
 * newest, each value a UTC timestamp and the title joined by a tab. The constructor loads keys 1
 * to kMaxTitles, and add() puts a cleaned title in front, drops the oldest entry past the limit
 * and writes the whole list back.
 */
#include "TitleHistory.h"

namespace {

const QByteArray kSection = "Titelverlauf";

// "<began, ISO 8601 UTC> <title>"; the title holds no control characters,
// so the tab is a safe separator.
QByteArray entryValue(const PlayedTitle& entry) {
  return entry.began.toString(Qt::ISODate).toUtf8() + '\t' + entry.title.toUtf8();
}

std::optional<PlayedTitle> parseEntry(const QByteArray& value) {
  const qsizetype tab = value.indexOf('\t');
  if (tab < 0) return std::nullopt;
  QDateTime began = QDateTime::fromString(QString::fromLatin1(value.left(tab)), Qt::ISODate);
  QString title = QString::fromUtf8(value.mid(tab + 1));
  if (!began.isValid() || title.isEmpty()) return std::nullopt;
  return PlayedTitle{began.toUTC(), title.left(TitleHistory::kMaxTitleLength)};
}

// The title is cut before the characters are replaced, then trimmed, so a title of only control
// characters or spaces ends up empty and add() refuses it.
QString cleaned(const QString& title) {
  QString text = title.left(TitleHistory::kMaxTitleLength);
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
      c = u' ';
  return text.trimmed();
}

}  // namespace

TitleHistory::TitleHistory(const QString& path) : file_(path) {
  for (qsizetype i = 1; i <= kMaxTitles; ++i) {
    const auto value = file_.value(kSection, QByteArray::number(i));
    if (!value) continue;
    if (auto entry = parseEntry(*value)) titles_.append(*entry);
  }
}

bool TitleHistory::add(const QString& title, const QDateTime& at) {
  const QString text = cleaned(title);
  // Only the newest entry is compared, so the sequence A, B, A makes three entries.
  if (text.isEmpty() || (!titles_.isEmpty() && titles_.first().title == text)) return false;
  titles_.prepend({at.toUTC(), text});
  if (titles_.size() > kMaxTitles) titles_.removeLast();
  QList<IniValue> values;
  for (qsizetype i = 0; i < titles_.size(); ++i)
    values.append({kSection, QByteArray::number(i + 1), entryValue(titles_[i])});
  file_.writeStrings(values);
  return true;
}
