/*
 * A tool window that shows a read-only, unwrapped dump of the stream's tags. showTagDump() turns
 * the raw bytes into text, replaces the whole content and brings the window to the front. It holds
 * no state apart from the text in its editor.
 */
#include "StreamInfoWindow.h"

#include "DisplayText.h"
#include "WindowPlacement.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

StreamInfoWindow::StreamInfoWindow(QWidget* parent) : QWidget(parent, Qt::Tool), tagView(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("f_strminfo"));
  setWindowTitle(QStringLiteral("Stream-Info"));
  resize(564, 243);
  centreOnScreen(this);

  tagView->setObjectName(QStringLiteral("m_info"));
  // The screen reader's name for the editor is the window's title.
  tagView->setAccessibleName(windowTitle());
  tagView->setReadOnly(true);
  tagView->setUndoRedoEnabled(false);
  // Without wrapping, each tag stays on one line; the scroll bars that are always on let the user
  // reach long lines.
  tagView->setLineWrapMode(QPlainTextEdit::NoWrap);
  tagView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tagView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tagView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPalette palette = tagView->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));
  palette.setColor(QPalette::Text, Qt::black);
  tagView->setPalette(palette);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(9);
  tagView->setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tagView);
}

void StreamInfoWindow::showTagDump(const QByteArray& tagDump) {
  QString text = displayText(tagDump);
  // CR LF pairs become single line feeds, so each line break in the dump shows as one.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  tagView->setPlainText(text);
  show();
  raise();
  activateWindow();
}
