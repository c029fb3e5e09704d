// The query window: its tab rules as one scenario, sending from a tab while
// offline, saving a tab and a failed save.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ChatWindowFixture.h"
#include "IrcClient.h"
#include "QueryWindow.h"

namespace {

// Collects the caption of every tab in list order, so a step can compare the whole row of tabs
// against one expected list.
QStringList tabs(const QueryWindow& query) {
  QStringList tabs;
  for (int i = 0; i < query.tabList->count(); ++i) tabs << query.tabList->item(i)->text();
  return tabs;
}

// The shown lines without their time prefix.
QStringList shown(const QueryWindow& query) {
  // Strips one leading parenthesised group and its space, so "(12:00:00) bob > hi" compares as
  // "bob > hi"; static so the pattern is built once for all calls.
  static const QRegularExpression prefix(QStringLiteral("^\\([^)]*\\) "));
  // SkipEmptyParts turns an empty view into an empty list rather than one empty string, which the
  // step that closes the only tab expects.
  QStringList lines = query.messageView->toPlainText().split(u'\n', Qt::SkipEmptyParts);
  for (QString& line : lines) line.remove(prefix);
  return lines;
}

// Clicks OK in the message box that the next call opens; returns its text.
QString answerMessageBox(const std::function<void()>& call) {
  QString shown;
  // A zero-delay timer fires only once an event loop turns, so it runs while call is blocked in
  // the modal box's loop; if no modal widget is active then, nothing is clicked and the empty
  // string is returned.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  call();
  return shown;
}

// Runs every step in order, each on the state the earlier steps left, then checks the tab
// captions, the selected row, the shown lines, whether the window is visible and that queryTexts
// holds one entry per tab.
TEST(QueryWindow, TabRules) {
  IrcClient engine;
  QueryWindow query(&engine);
  EXPECT_EQ(query.windowTitle(), "Querys");
  EXPECT_EQ(query.inputLine->palette().color(QPalette::Base), QColor(255, 251, 240));
  // The outer lambda builds a deferred action; nick and text are captured by value so the pointers
  // are still there when the step runs.
  const auto message = [&](const char* nick, const char* text) {
    return [=, &query] { query.addQueryMessage(nick, text); };
  };
  const auto close = [&] { query.closeQueryButton->click(); };
  struct Step {
    const char* what;
    std::function<void()> act;
    QStringList tabs;
    int selected;
    QStringList shown;
    bool visible;
  };
  // Traced: with bob, carol and dave open and row 1 selected, closing removes carol and selects
  // row 0, showing bob's two lines; "BOB" lands in bob's tab; closing the last tab leaves row -1
  // and hides the window.
  const Step steps[] = {
      {"first partner", message("bob", "hi"), {"bob"}, 0, {"bob > hi"}, true},
      {"second partner", message("carol", "yo"), {"bob", "carol"}, 1, {"carol > yo"}, true},
      {"back by hand", [&] { query.tabList->setCurrentRow(0); }, {"bob", "carol"}, 0, {"bob > hi"}, true},
      {"same nick in capitals", message("BOB", "again"), {"bob", "carol"}, 0, {"bob > hi", "BOB > again"}, true},
      {"third partner, from another tab", message("dave", "x"), {"bob", "carol", "dave"}, 2, {"dave > x"}, true},
      {"select the middle", [&] { query.tabList->setCurrentRow(1); }, {"bob", "carol", "dave"}, 1, {"carol > yo"}, true},
      {"close the middle", close, {"bob", "dave"}, 0, {"bob > hi", "BOB > again"}, true},
      {"the moved tab kept its text", [&] { query.tabList->setCurrentRow(1); }, {"bob", "dave"}, 1, {"dave > x"}, true},
      {"close the last", close, {"bob"}, 0, {"bob > hi", "BOB > again"}, true},
      {"close the only", close, {}, -1, {}, false},
      {"a message opens it again", message("bob", "back"), {"bob"}, 0, {"bob > back"}, true},
      {"opened from the user list",
       message("carol", "Querry ge\xc3\xb6"
                        "ffnet!"),
       {"bob", "carol"},
       1,
       {QString::fromUtf8("carol > Querry geöffnet!")},
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(tabs(query), step.tabs);
    EXPECT_EQ(query.tabList->currentRow(), step.selected);
    EXPECT_EQ(shown(query), step.shown);
    EXPECT_EQ(query.isVisible(), step.visible);
    // Closing a tab must also drop its stored text, so the count of texts follows the count of
    // tabs.
    EXPECT_EQ(query.queryTexts().size(), step.tabs.size());
  }
  // The names that unnamedControls returns are joined into the failure message.
  EXPECT_TRUE(unnamedControls(query).isEmpty()) << unnamedControls(query).join(", ").toStdString();
}

TEST(QueryWindow, SendingOfflineAddsTheLineAndTheChatShowsTheRefusal) {
  // Nick is set in the config before the ChatWindow is built; the query window then sends through
  // that window's client.
  writeConfig("[Chat]\nNick=me\n");
  ChatWindow chat("x");
  QueryWindow query(chat.irc);
  query.addQueryMessage("bob", "hi");
  query.inputLine->setText(QString::fromUtf8("grüß dich"));
  // Return in the input line sends its text to the current tab's partner.
  QTest::keyClick(query.inputLine, Qt::Key_Return);
  EXPECT_EQ(query.inputLine->text(), "");
  EXPECT_EQ(shown(query), QStringList({"bob > hi", QString::fromUtf8(" > grüß dich")}));  // no nick yet
  // On failure every line of the chat view is printed.
  EXPECT_TRUE(waitForLine(chat, "*** Fehler: #10057")) << viewLines(chat).join("\n").toStdString();
}

TEST(QueryWindow, SaveWritesTheShownLinesInUtf8WithoutFormattingCodes) {
  IrcClient engine;
  QueryWindow query(&engine);
  // With no tab open, saveQuery returns false.
  EXPECT_FALSE(query.saveQuery("nothing selected"));
  // This line mixes a byte that is not UTF-8 with bold and colour codes and a tab; the expected
  // file has the byte as UTF-8, the codes dropped and the tab kept.
  query.addQueryMessage("bob", "hi \xe4 \002fett\x02 \0034,1rot\ttab");  // not UTF-8
  query.addQueryMessage("bob", "zwei");
  QTemporaryDir dir;
  // The name "log" gets ".txt" appended, so the file read back is log.txt.
  ASSERT_TRUE(query.saveQuery(dir.filePath("log")));
  QFile file(dir.filePath("log.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Lines end in CR LF, so splitting on LF leaves a CR on each line and an empty last piece: three
  // pieces for two lines.
  const QList<QByteArray> lines = bytes.split('\n');
  ASSERT_EQ(lines.size(), 3);
  // endsWith skips the time prefix, which changes from run to run.
  EXPECT_TRUE(lines[0].endsWith(") bob > hi \xc3\xa4 fett rot\ttab\r")) << bytes.toStdString();
  EXPECT_TRUE(lines[1].endsWith(") bob > zwei\r"));
  EXPECT_EQ(lines[2], "");

  // A name ending in .TXT is kept; an existing file is replaced.
  ASSERT_TRUE(query.saveQuery(dir.filePath("log.TXT")));
  EXPECT_FALSE(QFile::exists(dir.filePath("log.TXT.txt")));

  // A folder that does not exist makes the save fail; the message box text must name the full
  // path.
  const QString shown = answerMessageBox([&] { EXPECT_FALSE(query.saveQuery(dir.filePath("missing/q.txt"))); });
  EXPECT_TRUE(shown.contains(dir.filePath("missing/q.txt"))) << shown.toStdString();
  // A failed save leaves both lines of the first tab in place.
  EXPECT_EQ(query.queryTexts().at(0).size(), 2);
}

}  // namespace
