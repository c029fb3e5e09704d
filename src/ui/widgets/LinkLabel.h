// A label showing an address as a link: underlined, a pointing hand over it,
// navy while the pointer is on it; a click opens the address with the
// desktop's browser.
#pragma once

#include <QLabel>
#include <QUrl>

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent);

  // caption: what the label shows; url: what a click opens.
  void setLink(const QString& caption, const QUrl& url);
  QUrl url() const { return url_; }

 signals:
  // A click asked to open the address; emitted before it is opened.
  void linkClicked(const QUrl& url);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void open();
  QUrl url_;
};
