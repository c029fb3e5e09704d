/*
 * Makes links in a plain text view open on a left click. An event filter on the view's viewport
 * shows a pointing hand over anchors. It calls the given function only when press and release land
 * on the same anchor and no text ends up selected.
 */
#include "ViewLinks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace {

class LinkClicks : public QObject {
 public:
  LinkClicks(QPlainTextEdit* view, std::function<void(const QString&)> open)
      : QObject(view), view_(view), open_(std::move(open)) {
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
  }

 protected:
  // This always returns false, so the view still handles every mouse event itself, such as moving
  // the cursor or selecting.
  bool eventFilter(QObject*, QEvent* event) override {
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
        // A press on one link and a release on another link, or off any link, opens nothing.
        const bool clicked = !link.isEmpty() && link == pressed_;
        pressed_.clear();
        // A drag has selected text by now, and is no click.
        if (clicked && !view_->textCursor().hasSelection()) open_(link);
      }
    }
    return false;
  }

 private:
  QPlainTextEdit* view_;
  std::function<void(const QString&)> open_;
  QString pressed_;
};

}  // namespace

void OpenLinksOnClick(QPlainTextEdit* view, std::function<void(const QString& address)> open) {
  // The filter is made a child of the view, so it lives and dies with it.
  new LinkClicks(view, std::move(open));
}
