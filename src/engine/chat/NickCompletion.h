// Tab completion of nicks in the chat's input line: the word before the
// caret is completed from the channel's users (ignoring case and their
// status character); Tab again, with nothing typed in between, goes on to
// the next match. A nick at the start of the line is followed by ": ", as
// one addresses someone in a channel; elsewhere by a space.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace irc {

struct InputLine {
  QString text;
  int caret = 0;
  bool operator==(const InputLine&) const = default;
};

class NickCompletion {
 public:
  // The line after a Tab, nullopt when there is no word before the caret
  // or no user it begins; `users` as the user list holds them.
  std::optional<InputLine> complete(const InputLine& line, const QList<QByteArray>& users);

 private:
  // The cycle through the matches of the last Tab, while the line is as
  // that Tab left it.
  InputLine completed_;
  QStringList matches_;
  qsizetype index_ = 0;
  int wordStart_ = 0;
  int wordEnd_ = 0;  // after the inserted nick and what followed it
};

}  // namespace irc
