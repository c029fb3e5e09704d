/*
 * Keeps one list of finished display lines per conversation in queryTexts_, whose indices always
 * match the rows of tabList; messageView only ever shows the selected row's list. addQueryMessage
 * (incoming) and openQuery (user-started) both find or make the row through tabOf and add the line
 * through appendLine, which stores it and draws it only when its row is selected. showSelectedText
 * rebuilds the whole view on a tab change. While tabOf or a close rearranges the rows, queryBusy_
 * or a signal blocker keeps onTabChanged from redrawing halfway. Sending goes through the shared
 * IrcClient's privMsg.
 */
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
#include "IrcClient.h"
#include "IrcFormatting.h"
#include "MessageBox.h"
#include "ViewLinks.h"
#include "WindowPlacement.h"

namespace {

constexpr int kQueryWidth = 696;
constexpr int kQueryHeight = 423;
constexpr int kTabRows = 3;  // rows shown before the tabs scroll

// The nick's raw bytes are kept in UserRole because the caption only holds the decoded
// displayLine(nick); every match and every send uses these bytes.
QByteArray partnerOf(const QListWidgetItem* tab) { return tab->data(Qt::UserRole).toByteArray(); }

// A tab holding lines the user has not seen yet shows its caption bold.
void markUnread(QListWidgetItem* tab, bool unread) {
  QFont font = tab->font();
  font.setBold(unread);
  tab->setFont(font);
}

// Example: "log" becomes "log.txt", "log.TXT" is kept, and "log.txt.bak" becomes
// "log.txt.bak.txt".
QString textFileName(const QString& chosen) {
  if (chosen.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) return chosen;
  return chosen + QStringLiteral(".txt");
}

}  // namespace

QueryWindow::QueryWindow(IrcClient* engine, QWidget* parent) : QWidget(parent), irc_(engine) {
  setObjectName(QStringLiteral("f_irc_query"));
  setWindowTitle(QStringLiteral("Querys"));
  // Closing or hiding this window never counts toward ending the application when the last window
  // closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Only the user brings the window forward with the keyboard in it: a
  // message from outside shows it without taking the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(kQueryWidth, kQueryHeight);
  buildControls();
  centreOnScreen(this);
}

void QueryWindow::buildControls() {
  tabList = new QListWidget;
  tabList->setObjectName(QStringLiteral("t_user"));
  tabList->setAccessibleName(QStringLiteral("Querys"));
  tabList->setFlow(QListView::LeftToRight);
  tabList->setWrapping(true);
  tabList->setResizeMode(QListView::Adjust);
  tabList->setSpacing(2);
  tabList->setFrameShape(QFrame::NoFrame);
  tabList->setStyleSheet(QStringLiteral(
      "QListWidget { background: palette(window); }"
      "QListWidget::item { border: 1px solid palette(mid); border-radius: 2px; padding: 2px 8px; }"
      "QListWidget::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
  // One wrapped row is the font height plus the 12 pixels of item padding, border and spacing.
  // Example: a 13-pixel font gives 25, so the list is fixed at 3 × 25 + 4 = 79 pixels and any
  // fourth row scrolls.
  const int row = tabList->fontMetrics().height() + 12;
  tabList->setFixedHeight(kTabRows * row + 4);
  connect(tabList, &QListWidget::currentRowChanged, this, &QueryWindow::onTabChanged);

  messageView = new QPlainTextEdit;
  messageView->setObjectName(QStringLiteral("m_text"));
  messageView->setAccessibleName(QStringLiteral("Query-Text"));
  messageView->setReadOnly(true);
  messageView->setUndoRedoEnabled(false);
  messageView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  messageView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  openLinksOnClick(messageView, [this](const QString& address) { emit linkOpened(address.toUtf8()); });

  inputLine = new QLineEdit;
  inputLine->setObjectName(QStringLiteral("e_chat"));
  inputLine->setAccessibleName(QStringLiteral("Eingabe"));
  QPalette palette = inputLine->palette();
  palette.setColor(QPalette::Base, QColor(255, 251, 240));
  palette.setColor(QPalette::Text, Qt::black);
  inputLine->setPalette(palette);
  connect(inputLine, &QLineEdit::returnPressed, this, &QueryWindow::onInputKeyPress);

  saveQueryButton = new QPushButton(QStringLiteral("Query speichern..."));
  saveQueryButton->setObjectName(QStringLiteral("dxButton2"));
  saveQueryButton->setAutoDefault(false);
  connect(saveQueryButton, &QPushButton::clicked, this, &QueryWindow::onSaveQueryClicked);
  closeQueryButton = new QPushButton(QStringLiteral("Query schlie\u00dfen"));
  closeQueryButton->setObjectName(QStringLiteral("dxButton1"));
  closeQueryButton->setAutoDefault(false);
  connect(closeQueryButton, &QPushButton::clicked, this, &QueryWindow::onCloseQueryClicked);

  auto* input = new QHBoxLayout;
  input->addWidget(inputLine, 1);
  input->addWidget(saveQueryButton);
  input->addWidget(closeQueryButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(tabList);
  layout->addWidget(messageView, 1);
  layout->addLayout(input);
}

void QueryWindow::addQueryMessage(const QByteArray& nick, const QByteArray& text) {
  // While the user types in this window the selected tab stays, so that
  // the rest of what is typed goes where it was meant to; the message
  // waits in its marked tab. Otherwise the sender's tab comes forward.
  const bool typingHere = isActiveWindow();
  // Only when the user is not typing here is the sender's tab selected, which also redraws the
  // view.
  const int tab = tabOf(nick, !typingHere);
  appendLine(tab, nick, text);
  // A line that landed in a tab other than the shown one leaves that tab bold until it is
  // selected.
  if (tab != tabList->currentRow()) markUnread(tabList->item(tab), true);
  if (!isVisible()) {
    show();
    inputLine->setFocus();
  } else if (!typingHere) {
    raise();
  }
  // Flashes the taskbar entry when the window is not the active one.
  QApplication::alert(this);
}

void QueryWindow::openQuery(const QByteArray& nick, const QByteArray& text) {
  appendLine(tabOf(nick, true), nick, text);
  present();
}

// The selected tab is tried first with an exact byte match; otherwise every row is searched
// ignoring case. Example: with "Bob" selected, a message from "bob" fails the first test and is
// found by the search. Any found or made row is returned, whether or not select is set.
int QueryWindow::tabOf(const QByteArray& nick, bool select) {
  queryBusy_ = true;
  int tab = tabList->currentRow();
  if (tab < 0 || partnerOf(tabList->item(tab)) != nick) {
    tab = -1;
    for (int i = 0; i < tabList->count() && tab < 0; ++i)
      if (partnerOf(tabList->item(i)).compare(nick, Qt::CaseInsensitive) == 0) tab = i;
    if (tab < 0) {
      // The empty line list is appended before the item, so that the new row's index already has
      // its list when tabList reports the new row.
      queryTexts_.append(QStringList());
      auto* item = new QListWidgetItem(displayLine(nick));
      item->setData(Qt::UserRole, nick);
      tabList->addItem(item);
      tab = tabList->count() - 1;
    }
    if (select) {
      // The row change this causes is kept from onTabChanged by queryBusy_; the direct redraw
      // below then happens exactly once, even when the row was already current and no change is
      // reported.
      tabList->setCurrentRow(tab);
      showSelectedText();
    }
  }
  queryBusy_ = false;
  return tab;
}

void QueryWindow::appendLine(int tab, const QByteArray& nick, const QByteArray& text) {
  // Nick and text are decoded each on its own and kept to one line.
  const QString line = irc::lineTimePrefix(irc_->lineTime()) + displayLine(nick) + QStringLiteral(" > ") +
                       displayLine(text);
  queryTexts_[tab].append(line);
  // Lines for a tab that is not shown are only stored; showSelectedText draws them when the tab is
  // selected.
  if (tab != tabList->currentRow()) return;
  irc::appendChatLine(*messageView->document(), irc::linkedLine(line));
  messageView->moveCursor(QTextCursor::End);
  messageView->ensureCursorVisible();
}

void QueryWindow::showSelectedText() {
  // The view is cleared before anything else, so with no tab selected (row -1) it stays empty.
  messageView->clear();
  const int tab = tabList->currentRow();
  if (tab < 0) return;
  markUnread(tabList->item(tab), false);
  for (const QString& line : queryTexts_[tab]) irc::appendChatLine(*messageView->document(), irc::linkedLine(line));
  messageView->moveCursor(QTextCursor::End);
  messageView->ensureCursorVisible();
}

void QueryWindow::present() {
  show();
  raise();
  activateWindow();
  inputLine->setFocus();
}

void QueryWindow::onTabChanged() {
  // Skipped while tabOf is selecting a row, because tabOf redraws on its own.
  if (!queryBusy_) showSelectedText();
}

void QueryWindow::onInputKeyPress() {
  const QListWidgetItem* selected = tabList->currentItem();
  // With empty input or no tab, nothing is sent and the typed text stays.
  if (inputLine->text().isEmpty() || !selected) return;
  // Not refused while offline: the socket's refusal shows in the chat window.
  const QByteArray text = inputLine->text().toUtf8();
  irc_->privMsg(partnerOf(selected), text);
  // The own line goes into the selected tab under the engine's current nick.
  appendLine(tabList->currentRow(), irc_->currentNick(), text);
  inputLine->clear();
}

void QueryWindow::onCloseQueryClicked() {
  const int closed = tabList->currentRow();
  // Example of the swap: tabs A, B, C, D with B closed (row 1) end as A, D, C; the texts are
  // swapped the same way, so each row keeps its own list. Closing the last row (D) copies nothing.
  if (queryBusy_ || closed < 0) return;
  // The last tab takes the closed one's place; the others keep their order.
  {
    // Blocked so that taking items and moving the selection report no row changes; the view is
    // redrawn once afterwards.
    const QSignalBlocker quiet(tabList);
    queryTexts_.swapItemsAt(closed, queryTexts_.size() - 1);
    queryTexts_.removeLast();
    QListWidgetItem* last = tabList->takeItem(tabList->count() - 1);
    if (closed < tabList->count()) {
      tabList->item(closed)->setText(last->text());
      tabList->item(closed)->setData(Qt::UserRole, partnerOf(last));
      tabList->item(closed)->setFont(last->font());
    }
    delete last;
    // After a close the first tab is always selected, or none when the list is empty.
    tabList->setCurrentRow(tabList->count() ? 0 : -1);
  }
  // With the last tab gone the window hides itself; the next message shows it again.
  if (tabList->count() == 0) {
    messageView->clear();
    hide();
  } else {
    showSelectedText();
  }
}

void QueryWindow::onSaveQueryClicked() {
  // Refused while tabs are being rearranged or when no tab is selected.
  if (queryBusy_ || tabList->currentRow() < 0) return;
  const QString chosen = QFileDialog::getSaveFileName(this, saveQueryButton->text(), {},
                                                      QStringLiteral("Text-Dateien (*.txt)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) saveQuery(chosen);
}

bool QueryWindow::saveQuery(const QString& chosen) {
  const int tab = tabList->currentRow();
  if (tab < 0) return false;
  const QString path = textFileName(chosen);
  // The lines as shown, in UTF-8, without the formatting codes either: the
  // file holds no control character but TAB and its line ends.
  QByteArray bytes;
  // Each line is ended by CR LF, including the last one.
  for (const QString& line : queryTexts_[tab]) bytes += irc::plainText(line).toUtf8() + "\r\n";
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open,
  // a short write or a failed commit leaves any earlier file untouched.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  showMessageBox(this, QMessageBox::Critical, windowTitle(),
                 QStringLiteral("Die Query konnte nicht in %1 gespeichert werden:\n%2").arg(path, file.errorString()));
  return false;
}
