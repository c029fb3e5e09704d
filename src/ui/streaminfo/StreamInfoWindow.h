// StreamInfoWindow: the stream info window, a tool window listing every tag of
// the current stream as the tag tick last wrote them (tagDump). It shows a
// snapshot taken when it is opened; closing it only hides it.
#pragma once

#include <QByteArray>
#include <QWidget>

class QPlainTextEdit;

class StreamInfoWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StreamInfoWindow(QWidget* parent = nullptr);

  // Sets the text to tagDump and brings the window up (non-modal).
  void showTagDump(const QByteArray& tagDump);

  QPlainTextEdit* tagView;
};
