/*
 * A file-wide flag is set once by endModalDialogs and never cleared; it stops new message boxes
 * and is read back by programEnding.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QDialog>

namespace {

bool g_ended = false;

}  // namespace

void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  if (g_ended) return;
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void endModalDialogs() {
  g_ended = true;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    auto* dialog = qobject_cast<QDialog*>(window);
    // Only visible modal dialogs are rejected; modeless windows stay open.
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

bool programEnding() { return g_ended; }
