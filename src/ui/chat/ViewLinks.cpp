/*
 * LinkClicks is created for a view by openLinksOnClick and made a child of that view, so it lives
 * exactly as long as the view. It filters two sources: mouse events on the viewport, which set the
 * pointer shape and open links on click, and key presses on the view itself, which open the link
 * at the caret.
 */
#include "ViewLinks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

class LinkClicks : public QObject {
 public:
  LinkClicks(QPlainTextEdit* view, std::function<void(const QString&)> open)
      : QObject(view), view_(view), open_(std::move(open)) {
    view->viewport()->installEventFilter(this);
    // Without tracking, MouseMove would only arrive while a button is held, and the pointer would
    // not change over links.
    view->viewport()->setMouseTracking(true);
    // A caret for the keyboard, as screen readers read the text by it.
    view->setTextInteractionFlags(view->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A key press is swallowed only when Return actually opened a link; every other key, and
    // Return off a link, goes on to the view.
    if (watched == view_) return event->type() == QEvent::KeyPress && keyOpens(static_cast<const QKeyEvent&>(*event));
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
      return false;
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QString link = view_->anchorAt(mouse.position().toPoint());
    if (type == QEvent::MouseMove) {
      view_->viewport()->setCursor(link.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    } else if (mouse.button() == Qt::LeftButton) {
      if (type == QEvent::MouseButtonPress) {
        pressed_ = link;
      } else {
        // Press and release must fall on the same link; pressing on one link and releasing on
        // another opens nothing.
        const bool clicked = !link.isEmpty() && link == pressed_;
        pressed_.clear();
        // A drag has selected text by now, and is no click.
        if (clicked && !view_->textCursor().hasSelection()) open_(link);
      }
    }
    // Mouse events always go on, so selecting text and placing the caret still work over links.
    return false;
  }

 private:
  bool keyOpens(const QKeyEvent& key) {
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) ||
        (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // The character after the caret, or before it at the end of a line.
    QTextCursor at = view_->textCursor();
    at.clearSelection();
    // charFormat gives the format of the character before the cursor, hence the step forward.
    // Example: with the caret just before a link's first letter, the step makes that letter the
    // one read.
    if (!at.atBlockEnd()) at.movePosition(QTextCursor::NextCharacter);
    const QString link = at.charFormat().anchorHref();
    if (link.isEmpty()) return false;
    open_(link);
    return true;
  }

  QPlainTextEdit* view_;
  std::function<void(const QString&)> open_;
  QString pressed_;
};

}  // namespace

void openLinksOnClick(QPlainTextEdit* view, std::function<void(const QString& address)> open) {
  new LinkClicks(view, std::move(open));
}
