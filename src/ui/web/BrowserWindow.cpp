/*
 * A top-level browser window with a toolbar of four tool buttons and a title label, a PageView
 * that takes all the spare height, and a status line with a progress bar at its right. Signals
 * from the PageView drive the labels, the progress bar and whether the buttons are enabled, while
 * the button handlers pass the clicks back to the PageView. showPage() brings the window to the
 * front and starts loading a page. Closing the window clears the page before the window is hidden.
 */
#include "BrowserWindow.h"

#include "BrowserProtocol.h"
#include "DisplayText.h"
#include "PageView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Heights and widths in pixels of the toolbar, the tool buttons, the status line and the progress
// bar.
constexpr int kToolbarHeight = 41;
constexpr int kButtonSize = 25;
constexpr int kStatusHeight = 21;
constexpr int kProgressWidth = 156;
}  // namespace

BrowserWindow::BrowserWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("f_browser"));
  setWindowTitle(QStringLiteral("Browser"));

  toolBar = new QWidget(this);
  toolBar->setObjectName(QStringLiteral("FlatPanel2"));
  toolBar->setAccessibleName(QStringLiteral("Werkzeugleiste"));
  toolBar->setFixedHeight(kToolbarHeight);
  backButton = toolButton("backctrl", QStringLiteral("Zurück"), QStyle::SP_ArrowBack, &BrowserWindow::onBackClicked);
  stopButton =
      toolButton("StopCtrl", QStringLiteral("Abbrechen"), QStyle::SP_BrowserStop, &BrowserWindow::onStopClicked);
  forwardButton =
      toolButton("FrwrdCtrl", QStringLiteral("Vorwärts"), QStyle::SP_ArrowForward, &BrowserWindow::onForwardClicked);
  reloadButton = toolButton("FlatSpeedButton4", QStringLiteral("Neuladen"), QStyle::SP_BrowserReload,
                            &BrowserWindow::onReloadClicked);
  // Back, stop and forward stay disabled until the PageView reports through commandStateChange
  // that they can be used.
  backButton->setEnabled(false);
  stopButton->setEnabled(false);
  forwardButton->setEnabled(false);
  // Shows "?" until the first titleChange arrives.
  titleLabel = new QLabel(QStringLiteral("?"), toolBar);
  titleLabel->setObjectName(QStringLiteral("Label1"));
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setFont(QFont(QStringLiteral("Verdana")));
  auto* toolbar = new QHBoxLayout(toolBar);
  toolbar->setContentsMargins(4, 0, 4, 0);
  // The buttons are placed in this order, left to right, ahead of the title, which takes the rest
  // of the width.
  for (QAbstractButton* button : {backButton, stopButton, forwardButton, reloadButton}) toolbar->addWidget(button);
  toolbar->addSpacing(8);
  toolbar->addWidget(titleLabel, 1);

  pageView = new PageView(this);
  pageView->setObjectName(QStringLiteral("webbrowser"));
  connect(pageView, &PageView::statusTextChange, this, &BrowserWindow::onStatusTextChanged);
  connect(pageView, &PageView::progressChange, this, &BrowserWindow::onProgressChanged);
  connect(pageView, &PageView::commandStateChange, this, &BrowserWindow::onCommandStateChanged);
  connect(pageView, &PageView::titleChange, this, &BrowserWindow::onTitleChanged);

  statusLabel = new QLabel(QStringLiteral(" bereit..."), this);
  statusLabel->setObjectName(QStringLiteral("FlatPanel1"));
  statusLabel->setTextFormat(Qt::PlainText);
  statusLabel->setFixedHeight(kStatusHeight);
  // The progress bar is a child of the status label; the stretch in front of it pushes it to the
  // right end of the line.
  progressBar = new QProgressBar(statusLabel);
  progressBar->setObjectName(QStringLiteral("pb1"));
  progressBar->setAccessibleName(QStringLiteral("Fortschritt"));
  progressBar->setTextVisible(false);
  progressBar->setRange(0, 100);
  progressBar->setFixedWidth(kProgressWidth);
  auto* status = new QHBoxLayout(statusLabel);
  status->setContentsMargins(0, 0, 0, 0);
  status->addStretch(1);
  status->addWidget(progressBar);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar);
  // The stretch factor 1 gives all the extra height to the page, while the toolbar and the status
  // line keep their fixed heights.
  layout->addWidget(pageView, 1);
  layout->addWidget(statusLabel);
  setUp();
}

// Creates one flat, square toolbar button with an icon from the current style, a tooltip that is
// also its accessible name, and a click connected to the given member function.
QAbstractButton* BrowserWindow::toolButton(const char* name, const QString& hint, QStyle::StandardPixmap picture,
                                           void (BrowserWindow::*click)()) {
  auto* button = new QToolButton(toolBar);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setIcon(style()->standardIcon(picture));
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  connect(button, &QAbstractButton::clicked, this, click);
  return button;
}

// The frame, title bar included, goes to the top-left corner: move() places
// the frame under a window manager, setGeometry() the inside.
void BrowserWindow::setUp() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The window takes 80% of the primary screen, rounded; a 1920 by 1080 screen gives 1536 by 864.
  resize(int(std::lround(0.8 * screen.width())), int(std::lround(0.8 * screen.height())));
  move(screen.topLeft());
}

void BrowserWindow::showPage(const QString& caption, const QByteArray& url) {
  setWindowTitle(caption);
  show();
  raise();
  activateWindow();
  pageView->setFocus();
  // The URL arrives as bytes; displayText() turns it into a string, and fromUserInput adds a
  // scheme when it is missing.
  pageView->navigate(QUrl::fromUserInput(displayText(url)));
}

void BrowserWindow::onBackClicked() { pageView->goBack(); }
void BrowserWindow::onForwardClicked() { pageView->goForward(); }
void BrowserWindow::onStopClicked() { pageView->stop(); }
void BrowserWindow::onReloadClicked() { pageView->refresh(); }

void BrowserWindow::onStatusTextChanged(const QString& text) { statusLabel->setText(QLatin1Char(' ') + text); }

void BrowserWindow::onProgressChanged(int progress, int progressMax) {
  // A progress of zero or less hides the bar.
  if (progress <= 0) {
    progressBar->hide();
    return;
  }
  progressBar->show();
  // When the maximum is not positive, the bar is shown again but keeps its previous maximum and
  // value.
  if (progressMax > 0) {
    progressBar->setMaximum(progressMax);
    progressBar->setValue(progress);
  }
}

void BrowserWindow::onCommandStateChanged(int command, bool enable) {
  switch (command) {
    // For All, the enable flag is ignored and the stop button follows whether the page is still
    // busy.
    case BrowserCommand::All: stopButton->setEnabled(pageView->busy()); break;
    case BrowserCommand::Forward: forwardButton->setEnabled(enable); break;
    case BrowserCommand::Back: backButton->setEnabled(enable); break;
    default: break;
  }
}

void BrowserWindow::onTitleChanged(const QString& text) { titleLabel->setText(text); }

// The page is left for a blank one, so that nothing plays on while hidden.
void BrowserWindow::closeEvent(QCloseEvent* event) {
  // Loads a blank page in place of the current one; accepting the event then lets Qt hide the
  // window.
  pageView->clear();
  event->accept();
}
