/*
 * Completes the word before the caret from the user list and, on each further call with the line
 * unchanged, moves to the next match. The returned line is kept in completed_, and comparing the
 * next input with it is how a repeated Tab is told apart from new typing.
 */
#include "NickCompletion.h"

#include <algorithm>

#include "ChatUserList.h"
#include "DisplayText.h"

namespace irc {

std::optional<InputLine> NickCompletion::complete(const InputLine& line, const QList<QByteArray>& users) {
  // A fresh search starts when the previous one found nothing or the line (text or caret) differs
  // from the one last returned.
  if (matches_.isEmpty() || line != completed_) {
    int start = line.caret;
    while (start > 0 && !line.text.at(start - 1).isSpace()) --start;
    const QString word = line.text.mid(start, line.caret - start);
    matches_.clear();
    if (word.isEmpty()) return std::nullopt;
    for (const QByteArray& user : users) {
      const QString nick = displayText(stripNickPrefix(user));
      if (nick.startsWith(word, Qt::CaseInsensitive) && !matches_.contains(nick)) matches_.append(nick);
    }
    if (matches_.isEmpty()) return std::nullopt;
    std::sort(matches_.begin(), matches_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    index_ = 0;
    wordStart_ = start;
    wordEnd_ = line.caret;
  } else {
    index_ = (index_ + 1) % matches_.size();
  }
  const QString rest = line.text.mid(wordEnd_);
  QString insert = matches_[index_] + (wordStart_ == 0 ? QStringLiteral(":") : QString());
  if (!rest.startsWith(u' ')) insert += u' ';
  const QString before = line.text.left(wordStart_);
  // The caret goes after the nick and its separator, and past a space the rest already began with.
  // Example: "al" at the line start with nothing after gives "alice: " and caret 7.
  completed_ = {before + insert + rest, int(before.size() + insert.size() + (rest.startsWith(u' ') ? 1 : 0))};
  wordEnd_ = int(before.size() + insert.size());
  return completed_;
}

}  // namespace irc
