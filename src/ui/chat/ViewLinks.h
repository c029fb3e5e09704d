// The links of a read-only chat or query view: a click on one, or Return
// while the keyboard's caret stands on one, hands its address on; the view
// never follows a link itself. The pointer turns into a hand over a link. A
// click that ends a selection opens nothing.
#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;

void openLinksOnClick(QPlainTextEdit* view, std::function<void(const QString& address)> open);
