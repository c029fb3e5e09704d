/*
 * Checks the stream type question: its fixed look, the result exec returns for each button, and
 * that every child lies inside the dialog.
 */
#include "StreamTypeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(StreamTypeDialog, EachButtonClosesWithItsResult) {
  StreamTypeDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Stream-Auswahl");
  EXPECT_EQ(dialog.size(), QSize(334, 92));
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(255, 251, 240));
  EXPECT_EQ(dialog.questionLabel->text(),
            "Welche Art von Internetverbindung benutzt du? Diese Einstellung kann nachträglich in den Optionen "
            "geändert werden.");
  EXPECT_EQ(dialog.questionLabel->size(), QSize(257, 49));
  EXPECT_EQ(dialog.picture->size(), QSize(49, 49));
  // DSL, Modem-ISDN and Keine end exec with 1, 2 and 3; the click is queued, so it runs only once
  // exec's event loop is running.
  const std::pair<QPushButton*, int> cases[] = {{dialog.dslButton, 1}, {dialog.modemButton, 2}, {dialog.noneButton, 3}};
  const QStringList captions{"DSL", "Modem-ISDN", "Keine"};
  for (const auto& [button, result] : cases) {
    EXPECT_EQ(button->text(), captions[result - 1]);
    QTimer::singleShot(0, button, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), result);
    EXPECT_FALSE(dialog.isVisible());
  }
  // No child reaches past the dialog's edges.
  for (QWidget* child : dialog.findChildren<QWidget*>())
    EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
}
