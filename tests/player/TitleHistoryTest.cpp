// The title history of the player: the titles a station plays are listed,
// newest first, from the player's menu, can be copied, and are still there
// at the next start.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTreeWidget>

#include "PlayerFixture.h"
#include "TitleHistoryWindow.h"

namespace {

TitleHistoryWindow* historyWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<TitleHistoryWindow*>(widget)) return window;
  return nullptr;
}

QStringList listed(const TitleHistoryWindow& window) {
  QStringList titles;
  for (int i = 0; i < window.list->topLevelItemCount(); ++i) titles << window.list->topLevelItem(i)->text(1);
  return titles;
}

}  // namespace

TEST_F(PlayerTest, TitleHistoryListsCopiesAndKeepsThePlayedTitles) {
  IcyResponse live = station("ICY 200 OK\r\ncontent-type:audio/mpeg\r\nicy-metaint:4096\r\n\r\n");
  live.metaint = 4096;
  // Four blocks a second: the first title for five seconds, then the next.
  live.metadata = [](uint64_t block) {
    return std::string("StreamTitle='") + (block < 20 ? "Erster - Titel" : "Zweiter - Titel") + "';";
  };
  IcyServer server;
  server.route("/dsl", live);
  ASSERT_TRUE(server.listen());
  writeFile("kvurls.ini", QByteArray("[Stream]\nDSL=") + server.url("/dsl").c_str() + "\nModem=\n");
  writeFile("kvconfig.ini", "[Programm]\nPlayKlick=0\n");

  PlayerWindow& f = createForm();
  EXPECT_EQ(historyWindow(), nullptr) << "made before it was asked for";
  f.titleHistoryAction->trigger();
  TitleHistoryWindow* window = historyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Titelverlauf");
  EXPECT_EQ(listed(*window), QStringList());

  f.playButton->click();
  const QStringList both{"Zweiter - Titel", "Erster - Titel"};
  ASSERT_TRUE(waitUntil([&] { return listed(*window) == both; }, 30000)) << listed(*window).join('|');

  EXPECT_FALSE(window->copyButton->isEnabled());
  window->list->setCurrentItem(window->list->topLevelItem(1));
  ASSERT_TRUE(window->copyButton->isEnabled());
  window->copyButton->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "Erster - Titel");

  f.onStopClicked();
  destroyForm();
  server.stop();
  createForm().titleHistoryAction->trigger();
  ASSERT_NE(historyWindow(), nullptr);
  EXPECT_EQ(listed(*historyWindow()), both);
}
