/*
 * Checks the dialog's title, size and captions, that each button ends exec with its own result,
 * and that every child fits inside it.
 */
#include "f_select_.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Tf_select, EachButtonClosesWithItsResult) {
  Tf_select dialog;
  EXPECT_EQ(dialog.windowTitle(), "Stream-Auswahl");
  EXPECT_EQ(dialog.size(), QSize(334, 92));
  const std::pair<QPushButton*, int> cases[] = {
      {dialog.dxButton1, 1}, {dialog.dxButton2, 2}, {dialog.dxButton3, 3}};
  const QStringList captions{"DSL", "Modem-ISDN", "Keine"};
  for (const auto& [button, result] : cases) {
    EXPECT_EQ(button->text(), captions[result - 1]);
    // The zero-delay click runs only once exec's event loop starts, so it ends that loop.
    QTimer::singleShot(0, button, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), result);
    EXPECT_FALSE(dialog.isVisible());
  }
  for (QWidget* child : dialog.findChildren<QWidget*>())
    EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->objectName().toStdString();
}
