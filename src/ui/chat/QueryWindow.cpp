#include "QueryWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "DisplayText.h"
#include "IrcFormatting.h"
#include "MessageBox.h"
#include "ViewLinks.h"
#include "WindowPlacement.h"
#include "IrcClient.h"

namespace {

constexpr int kQueryWidth = 696;
constexpr int kQueryHeight = 423;
constexpr int kTabRows = 3;  // rows shown before the tabs scroll

QByteArray PartnerOf(const QListWidgetItem* tab) { return tab->data(Qt::UserRole).toByteArray(); }

// A tab holding lines the user has not seen yet shows its caption bold.
void MarkUnread(QListWidgetItem* tab, bool unread) {
  QFont font = tab->font();
  font.setBold(unread);
  tab->setFont(font);
}

QString TextFileName(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".txt");
}

}  // namespace

QueryWindow::QueryWindow(IrcClient* engine, QWidget* parent) : QWidget(parent), irc_(engine) {
  setObjectName(QStringLiteral("f_irc_query"));
  setWindowTitle(QStringLiteral("Querys"));
  setAttribute(Qt::WA_QuitOnClose, false);
  // Only the user brings the window forward with the keyboard in it: a
  // message from outside shows it without taking the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(kQueryWidth, kQueryHeight);
  BuildControls();
  CentreOnScreen(this);
}

void QueryWindow::BuildControls() {
  t_user = new QListWidget;
  t_user->setObjectName(QStringLiteral("t_user"));
  t_user->setAccessibleName(QStringLiteral("Querys"));
  t_user->setFlow(QListView::LeftToRight);
  t_user->setWrapping(true);
  t_user->setResizeMode(QListView::Adjust);
  t_user->setSpacing(2);
  t_user->setFrameShape(QFrame::NoFrame);
  t_user->setStyleSheet(QStringLiteral(
      "QListWidget { background: palette(window); }"
      "QListWidget::item { border: 1px solid palette(mid); border-radius: 2px; padding: 2px 8px; }"
      "QListWidget::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
  const int row = t_user->fontMetrics().height() + 12;
  t_user->setFixedHeight(kTabRows * row + 4);
  connect(t_user, &QListWidget::currentRowChanged, this, &QueryWindow::t_userChange);

  m_text = new QPlainTextEdit;
  m_text->setObjectName(QStringLiteral("m_text"));
  m_text->setAccessibleName(QStringLiteral("Query-Text"));
  m_text->setReadOnly(true);
  m_text->setUndoRedoEnabled(false);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  OpenLinksOnClick(m_text, [this](const QString& address) { emit LinkOpened(address.toUtf8()); });

  e_chat = new QLineEdit;
  e_chat->setObjectName(QStringLiteral("e_chat"));
  e_chat->setAccessibleName(QStringLiteral("Eingabe"));
  QPalette palette = e_chat->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));
  palette.setColor(QPalette::Text, Qt::black);
  e_chat->setPalette(palette);
  connect(e_chat, &QLineEdit::returnPressed, this, &QueryWindow::e_chatKeyPress);

  dxButton2 = new QPushButton(QStringLiteral("Query speichern..."));
  dxButton2->setObjectName(QStringLiteral("dxButton2"));
  dxButton2->setAutoDefault(false);
  connect(dxButton2, &QPushButton::clicked, this, &QueryWindow::dxButton2Click);
  dxButton1 = new QPushButton(QStringLiteral("Query schlie\u00dfen"));
  dxButton1->setObjectName(QStringLiteral("dxButton1"));
  dxButton1->setAutoDefault(false);
  connect(dxButton1, &QPushButton::clicked, this, &QueryWindow::dxButton1Click);

  auto* input = new QHBoxLayout;
  input->addWidget(e_chat, 1);
  input->addWidget(dxButton2);
  input->addWidget(dxButton1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(t_user);
  layout->addWidget(m_text, 1);
  layout->addLayout(input);
}

void QueryWindow::AddQueryMessage(const QByteArray& nick, const QByteArray& text) {
  // While the user types in this window the selected tab stays, so that
  // the rest of what is typed goes where it was meant to; the message
  // waits in its marked tab. Otherwise the sender's tab comes forward.
  const bool typingHere = isActiveWindow();
  const int tab = TabOf(nick, !typingHere);
  AppendLine(tab, nick, text);
  if (tab != t_user->currentRow()) MarkUnread(t_user->item(tab), true);
  if (!isVisible()) {
    show();
    e_chat->setFocus();
  } else if (!typingHere) {
    raise();
  }
  QApplication::alert(this);
}

void QueryWindow::OpenQuery(const QByteArray& nick, const QByteArray& text) {
  AppendLine(TabOf(nick, true), nick, text);
  Present();
}

int QueryWindow::TabOf(const QByteArray& nick, bool select) {
  QueryBusy = true;
  int tab = t_user->currentRow();
  if (tab < 0 || PartnerOf(t_user->item(tab)) != nick) {
    tab = -1;
    for (int i = 0; i < t_user->count() && tab < 0; ++i)
      if (PartnerOf(t_user->item(i)).compare(nick, Qt::CaseInsensitive) == 0) tab = i;
    if (tab < 0) {
      QueryTexts_.append(QStringList());
      auto* item = new QListWidgetItem(displayLine(nick));
      item->setData(Qt::UserRole, nick);
      t_user->addItem(item);
      tab = t_user->count() - 1;
    }
    if (select) {
      t_user->setCurrentRow(tab);
      ShowSelectedText();
    }
  }
  QueryBusy = false;
  return tab;
}

void QueryWindow::AppendLine(int tab, const QByteArray& nick, const QByteArray& text) {
  // Nick and text are decoded each on its own and kept to one line.
  const QString line = irc::LineTimePrefix(irc_->LineTime()) + displayLine(nick) + QStringLiteral(" > ") + displayLine(text);
  QueryTexts_[tab].append(line);
  if (tab != t_user->currentRow()) return;
  irc::AppendChatLine(*m_text->document(), irc::LinkedLine(line));
  m_text->moveCursor(QTextCursor::End);
  m_text->ensureCursorVisible();
}

void QueryWindow::ShowSelectedText() {
  m_text->clear();
  const int tab = t_user->currentRow();
  if (tab < 0) return;
  MarkUnread(t_user->item(tab), false);
  for (const QString& line : QueryTexts_[tab]) irc::AppendChatLine(*m_text->document(), irc::LinkedLine(line));
  m_text->moveCursor(QTextCursor::End);
  m_text->ensureCursorVisible();
}

void QueryWindow::Present() {
  show();
  raise();
  activateWindow();
  e_chat->setFocus();
}

void QueryWindow::t_userChange() {
  if (!QueryBusy) ShowSelectedText();
}

void QueryWindow::e_chatKeyPress() {
  const QListWidgetItem* selected = t_user->currentItem();
  if (e_chat->text().isEmpty() || !selected) return;
  // Not refused while offline: the socket's refusal shows in the chat window.
  const QByteArray text = e_chat->text().toUtf8();
  irc_->PrivMsg(PartnerOf(selected), text);
  AppendLine(t_user->currentRow(), irc_->CurrentNick(), text);
  e_chat->clear();
}

void QueryWindow::dxButton1Click() {
  const int closed = t_user->currentRow();
  if (QueryBusy || closed < 0) return;
  // The last tab takes the closed one's place; the others keep their order.
  {
    const QSignalBlocker quiet(t_user);
    QueryTexts_.swapItemsAt(closed, QueryTexts_.size() - 1);
    QueryTexts_.removeLast();
    QListWidgetItem* last = t_user->takeItem(t_user->count() - 1);
    if (closed < t_user->count()) {
      t_user->item(closed)->setText(last->text());
      t_user->item(closed)->setData(Qt::UserRole, PartnerOf(last));
      t_user->item(closed)->setFont(last->font());
    }
    delete last;
    t_user->setCurrentRow(t_user->count() ? 0 : -1);
  }
  if (t_user->count() == 0) {
    m_text->clear();
    hide();
  } else {
    ShowSelectedText();
  }
}

void QueryWindow::dxButton2Click() {
  if (QueryBusy || t_user->currentRow() < 0) return;
  const QString chosen = QFileDialog::getSaveFileName(this, dxButton2->text(), {},
                                                      QStringLiteral("Text-Dateien (*.txt)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) SaveQuery(chosen);
}

bool QueryWindow::SaveQuery(const QString& chosen) {
  const int tab = t_user->currentRow();
  if (tab < 0) return false;
  const QString path = TextFileName(chosen);
  // The lines as shown, in UTF-8, without the formatting codes either: the
  // file holds no control character but TAB and its line ends.
  QByteArray bytes;
  for (const QString& line : QueryTexts_[tab]) bytes += irc::PlainText(line).toUtf8() + "\r\n";
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  ShowMessageBox(this, QMessageBox::Critical, windowTitle(),
                 QStringLiteral("Die Query konnte nicht in %1 gespeichert werden:\n%2").arg(path, file.errorString()));
  return false;
}
