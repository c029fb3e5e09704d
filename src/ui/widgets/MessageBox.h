// The program's message boxes: plain text (texts from servers, streams and
// files are never markup) with an OK button. When the program is told to end
// (a signal, the session ending) every open modal dialog is closed and no
// new box opens, so nothing waits for a user who is no longer there.
#pragma once

#include <QMessageBox>

void showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);

// The program was told to end: closes every open modal dialog as if
// cancelled; from now on showMessageBox returns at once.
void endModalDialogs();
// Whether endModalDialogs ran: the program is ending.
bool programEnding();
