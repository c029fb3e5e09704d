// The titles the station played, newest first: the last 100, each with the
// time it began, kept across starts in kvtitel.ini of the program folder.
// Listeners ask "what was that song?" long after the next one began.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "IniFile.h"

struct PlayedTitle {
  QDateTime began;  // UTC
  QString title;

  bool operator==(const PlayedTitle&) const = default;
};

class TitleHistory {
 public:
  static constexpr qsizetype kMaxTitles = 100;
  // Longer titles are cut; no station sends one this long.
  static constexpr qsizetype kMaxTitleLength = 1000;

  // Reads the file; entries that do not parse are left out.
  explicit TitleHistory(const QString& path);

  // The stream's title at `at`: a new entry unless it is the newest one
  // already (a title is seen at every look at the stream) or empty; true
  // when it made one. Line breaks and other control characters become
  // spaces. The file is written at once; when that fails, errorString()
  // says why and the entry is kept all the same.
  bool add(const QString& title, const QDateTime& at);

  const QList<PlayedTitle>& titles() const { return titles_; }
  QString errorString() const { return file_.errorString(); }

 private:
  IniFile file_;
  QList<PlayedTitle> titles_;
};
