/*
 * A plain-text label that keeps a URL. The URL is shown in the tooltip and the accessible
 * description. A left click released inside the label opens it, and so do Return, Enter or Space
 * while the label has focus.
 */
#include "LinkLabel.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
}

void LinkLabel::setLink(const QString& caption, const QUrl& url) {
  setText(caption);
  setAccessibleName(caption);
  setAccessibleDescription(url.toString());
  // The tooltip is turned into rich text without wrapping, so a long address stays on one line.
  setToolTip(Qt::convertFromPlainText(url.toDisplayString(), Qt::WhiteSpaceNoWrap));
  url_ = url;
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  QPalette hover = palette();
  hover.setColor(QPalette::WindowText, QColor(0, 0, 128));  // navy
  setPalette(hover);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  // Back to the colours the label inherits.
  setPalette(QPalette());
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    open();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::open() {
  // An unset or invalid address does nothing and emits nothing.
  if (!url_.isValid()) return;
  emit linkClicked(url_);
  QDesktopServices::openUrl(url_);
}
