// The title history: what becomes an entry, what the file keeps across
// starts, and a file that cannot be written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TitleHistory.h"

namespace {

const QDateTime kStart(QDate(2026, 12, 13), QTime(14, 0), Qt::UTC);

QStringList titlesOf(const TitleHistory& history) {
  QStringList titles;
  for (const PlayedTitle& entry : history.titles()) titles << entry.title;
  return titles;
}

}  // namespace

TEST(TitleHistory, WhatBecomesAnEntry) {
  struct Case {
    QStringList seen;  // titles as the stream showed them, one a minute
    QStringList kept;  // newest first
  };
  const Case cases[] = {
      {{"A - B", "A - B", "A - B", "C - D"}, {"C - D", "A - B"}},
      {{"A - B", "C - D", "A - B"}, {"A - B", "C - D", "A - B"}},  // played again later
      {{"", "  ", "A - B", ""}, {"A - B"}},
      // Line breaks and other control characters cannot forge a second line.
      {{QString("hi\u2029(12:00) next\r\nline\x1b[2J\t")}, {"hi (12:00) next  line [2J"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen.join('|').toStdString());
    QTemporaryDir folder;
    TitleHistory history(folder.filePath("kvtitel.ini"));
    QDateTime at = kStart;
    for (const QString& title : c.seen) {
      history.add(title, at);
      at = at.addSecs(60);
    }
    EXPECT_EQ(titlesOf(history), c.kept);
  }
}

TEST(TitleHistory, KeepsTheLastHundredAcrossStarts) {
  QTemporaryDir folder;
  const QString path = folder.filePath("kvtitel.ini");
  {
    TitleHistory history(path);
    for (int i = 1; i <= 130; ++i) EXPECT_TRUE(history.add(QString("Titel %1 – ä").arg(i), kStart.addSecs(i * 60)));
    EXPECT_TRUE(history.errorString().isEmpty());
  }
  TitleHistory again(path);
  ASSERT_EQ(again.titles().size(), TitleHistory::kMaxTitles);
  EXPECT_EQ(again.titles().first(), (PlayedTitle{kStart.addSecs(130 * 60), "Titel 130 – ä"}));
  EXPECT_EQ(again.titles().last(), (PlayedTitle{kStart.addSecs(31 * 60), "Titel 31 – ä"}));
  // The same title again after a restart is no new entry.
  EXPECT_FALSE(again.add("Titel 130 – ä", kStart.addSecs(200 * 60)));
}

TEST(TitleHistory, EntriesThatDoNotParseAreLeftOut) {
  QTemporaryDir folder;
  QFile file(folder.filePath("kvtitel.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Titelverlauf]\r\n1=2026-12-13T14:03:00Z\tGood\r\n2=no tab here\r\n3=yesterday\tBad time\r\n"
             "4=2026-12-13T14:01:00Z\t\r\n5=2026-12-13T14:00:00Z\tAlso good\r\n");
  file.close();
  TitleHistory history(file.fileName());
  EXPECT_EQ(titlesOf(history), (QStringList{"Good", "Also good"}));
}

TEST(TitleHistory, AFileThatCannotBeWrittenKeepsTheEntries) {
  QTemporaryDir folder;
  QFile file(folder.filePath("kvtitel.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Titelverlauf]\r\n1=2026-12-13T14:00:00Z\tOld\r\n");
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadUser));  // marked read-only
  TitleHistory history(file.fileName());
  EXPECT_TRUE(history.add("New", kStart.addSecs(600)));
  EXPECT_FALSE(history.errorString().isEmpty());
  EXPECT_EQ(titlesOf(history), (QStringList{"New", "Old"}));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "[Titelverlauf]\r\n1=2026-12-13T14:00:00Z\tOld\r\n");
}
