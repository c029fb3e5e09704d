#include "StreamInfoWindow.h"

#include "DisplayText.h"
#include "WindowPlacement.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

StreamInfoWindow::StreamInfoWindow(QWidget* parent) : QWidget(parent, Qt::Tool), m_info(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("f_strminfo"));
  setWindowTitle(QStringLiteral("Stream-Info"));
  resize(564, 243);
  CentreOnScreen(this);

  m_info->setObjectName(QStringLiteral("m_info"));
  m_info->setAccessibleName(windowTitle());
  m_info->setReadOnly(true);
  m_info->setUndoRedoEnabled(false);
  m_info->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPalette palette = m_info->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));
  palette.setColor(QPalette::Text, Qt::black);
  m_info->setPalette(palette);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(9);
  m_info->setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_info);
}

void StreamInfoWindow::showTagDump(const QByteArray& tagDump) {
  QString text = displayText(tagDump);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_info->setPlainText(text);
  show();
  raise();
  activateWindow();
}
