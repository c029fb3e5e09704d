/*
 * A tool window listing played titles in two columns, their start time and their text, with Copy
 * and Close buttons. setTitles() rebuilds the whole list and keeps the current title selected when
 * it is still present. Copying can be started by the button, a double click or the copy shortcut,
 * and each of these uses copySelectedTitle(). The Copy button is enabled only while a row is
 * selected.
 */
#include "TitleHistoryWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "WindowPlacement.h"

namespace {

// Today's titles by their time, older ones with their day as well.
QString whenText(const QDateTime& began) {
  // Compares dates in local time; for example, a title that began yesterday at 23:50 shows its day
  // and month before the time, while one from today shows only HH:mm:ss.
  const QDateTime local = began.toLocalTime();
  if (local.date() == QDate::currentDate()) return local.toString(QStringLiteral("HH:mm:ss"));
  return local.toString(QStringLiteral("dd.MM. HH:mm:ss"));
}

}  // namespace

TitleHistoryWindow::TitleHistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool),
      list(new QTreeWidget(this)),
      copyButton(new QPushButton(QStringLiteral("Kopieren"), this)),
      closeButton(new QPushButton(QStringLiteral("Schließen"), this)) {
  setObjectName(QStringLiteral("f_titelverlauf"));
  setWindowTitle(QStringLiteral("Titelverlauf"));
  resize(460, 320);
  centreOnScreen(this);

  list->setObjectName(QStringLiteral("l_titel"));
  list->setAccessibleName(QStringLiteral("Gespielte Titel"));
  list->setColumnCount(2);
  list->setHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Titel")});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The time column fits its text, and the title column takes the rest of the width.
  list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list->header()->setStretchLastSection(true);

  copyButton->setAccessibleName(copyButton->text());
  copyButton->setToolTip(QStringLiteral("Den gewählten Titel in die Zwischenablage kopieren"));
  // Disabled until the selection handler below sees a selected row.
  copyButton->setEnabled(false);
  closeButton->setAccessibleName(closeButton->text());
  connect(copyButton, &QPushButton::clicked, this, &TitleHistoryWindow::copySelectedTitle);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
  connect(list, &QTreeWidget::itemSelectionChanged, this,
          [this] { copyButton->setEnabled(!list->selectedItems().isEmpty()); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, &TitleHistoryWindow::copySelectedTitle);
  // The shortcut is owned by the list, so it fires only while the list has the focus.
  auto* copyKey = new QShortcut(QKeySequence::Copy, list);
  connect(copyKey, &QShortcut::activated, this, &TitleHistoryWindow::copySelectedTitle);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copyButton);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list);
  layout->addLayout(buttons);
}

void TitleHistoryWindow::setTitles(const QList<PlayedTitle>& titles) {
  const QTreeWidgetItem* selected = list->currentItem();
  // The start time is stored in the item's UserRole data and the title text in column 1; together
  // they identify the entry again once the items have been rebuilt.
  const PlayedTitle keep = selected ? PlayedTitle{selected->data(0, Qt::UserRole).toDateTime(), selected->text(1)}
                                    : PlayedTitle{};
  // Deletes all items, so the remembered item must not be read after this; only whether one
  // existed is checked below.
  list->clear();
  for (const PlayedTitle& entry : titles) {
    auto* item = new QTreeWidgetItem(list, {whenText(entry.began), entry.title});
    item->setData(0, Qt::UserRole, entry.began);
    item->setToolTip(1, entry.title);
    // Entries equal in both time and title are matched; when there are duplicates, the last match
    // ends up as the current item.
    if (selected && entry == keep) list->setCurrentItem(item);
  }
}

void TitleHistoryWindow::copySelectedTitle() {
  const QTreeWidgetItem* item = list->currentItem();
  // A current item can exist without being selected, so both are checked; the time column is never
  // copied.
  if (item && item->isSelected()) QApplication::clipboard()->setText(item->text(1));
}
