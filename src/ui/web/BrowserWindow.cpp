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
constexpr int kToolbarHeight = 41;
constexpr int kButtonSize = 25;
constexpr int kStatusHeight = 21;
constexpr int kProgressWidth = 156;
}  // namespace

BrowserWindow::BrowserWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("f_browser"));
  setWindowTitle(QStringLiteral("Browser"));

  FlatPanel2 = new QWidget(this);
  FlatPanel2->setObjectName(QStringLiteral("FlatPanel2"));
  FlatPanel2->setAccessibleName(QStringLiteral("Werkzeugleiste"));
  FlatPanel2->setFixedHeight(kToolbarHeight);
  backctrl = toolButton("backctrl", QStringLiteral("Zurück"), QStyle::SP_ArrowBack, &BrowserWindow::backctrlClick);
  StopCtrl = toolButton("StopCtrl", QStringLiteral("Abbrechen"), QStyle::SP_BrowserStop, &BrowserWindow::StopCtrlClick);
  FrwrdCtrl = toolButton("FrwrdCtrl", QStringLiteral("Vorwärts"), QStyle::SP_ArrowForward, &BrowserWindow::FrwrdCtrlClick);
  FlatSpeedButton4 = toolButton("FlatSpeedButton4", QStringLiteral("Neuladen"), QStyle::SP_BrowserReload,
                                &BrowserWindow::FlatSpeedButton4Click);
  backctrl->setEnabled(false);
  StopCtrl->setEnabled(false);
  FrwrdCtrl->setEnabled(false);
  Label1 = new QLabel(QStringLiteral("?"), FlatPanel2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setFont(QFont(QStringLiteral("Verdana")));
  auto* toolbar = new QHBoxLayout(FlatPanel2);
  toolbar->setContentsMargins(4, 0, 4, 0);
  for (QAbstractButton* button : {backctrl, StopCtrl, FrwrdCtrl, FlatSpeedButton4}) toolbar->addWidget(button);
  toolbar->addSpacing(8);
  toolbar->addWidget(Label1, 1);

  webbrowser = new PageView(this);
  webbrowser->setObjectName(QStringLiteral("webbrowser"));
  connect(webbrowser, &PageView::StatusTextChange, this, &BrowserWindow::webbrowserStatusTextChange);
  connect(webbrowser, &PageView::ProgressChange, this, &BrowserWindow::webbrowserProgressChange);
  connect(webbrowser, &PageView::CommandStateChange, this, &BrowserWindow::webbrowserCommandStateChange);
  connect(webbrowser, &PageView::TitleChange, this, &BrowserWindow::webbrowserTitleChange);

  FlatPanel1 = new QLabel(QStringLiteral(" bereit..."), this);
  FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
  FlatPanel1->setTextFormat(Qt::PlainText);
  FlatPanel1->setFixedHeight(kStatusHeight);
  pb1 = new QProgressBar(FlatPanel1);
  pb1->setObjectName(QStringLiteral("pb1"));
  pb1->setAccessibleName(QStringLiteral("Fortschritt"));
  pb1->setTextVisible(false);
  pb1->setRange(0, 100);
  pb1->setFixedWidth(kProgressWidth);
  auto* status = new QHBoxLayout(FlatPanel1);
  status->setContentsMargins(0, 0, 0, 0);
  status->addStretch(1);
  status->addWidget(pb1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FlatPanel2);
  layout->addWidget(webbrowser, 1);
  layout->addWidget(FlatPanel1);
  FormCreate();
}

QAbstractButton* BrowserWindow::toolButton(const char* name, const QString& hint, QStyle::StandardPixmap picture,
                                        void (BrowserWindow::*click)()) {
  auto* button = new QToolButton(FlatPanel2);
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
void BrowserWindow::FormCreate() {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  resize(int(std::lround(0.8 * screen.width())), int(std::lround(0.8 * screen.height())));
  move(screen.topLeft());
}

void BrowserWindow::ShowPage(const QString& caption, const QByteArray& url) {
  setWindowTitle(caption);
  show();
  raise();
  activateWindow();
  webbrowser->setFocus();
  webbrowser->Navigate(QUrl::fromUserInput(displayText(url)));
}

void BrowserWindow::backctrlClick() { webbrowser->GoBack(); }
void BrowserWindow::FrwrdCtrlClick() { webbrowser->GoForward(); }
void BrowserWindow::StopCtrlClick() { webbrowser->Stop(); }
void BrowserWindow::FlatSpeedButton4Click() { webbrowser->Refresh(); }

void BrowserWindow::webbrowserStatusTextChange(const QString& Text) { FlatPanel1->setText(QLatin1Char(' ') + Text); }

void BrowserWindow::webbrowserProgressChange(int Progress, int ProgressMax) {
  if (Progress <= 0) {
    pb1->hide();
    return;
  }
  pb1->show();
  if (ProgressMax > 0) {
    pb1->setMaximum(ProgressMax);
    pb1->setValue(Progress);
  }
}

void BrowserWindow::webbrowserCommandStateChange(int Command, bool Enable) {
  switch (Command) {
    case BrowserCommand::All:
      StopCtrl->setEnabled(webbrowser->Busy());
      break;
    case BrowserCommand::Forward:
      FrwrdCtrl->setEnabled(Enable);
      break;
    case BrowserCommand::Back:
      backctrl->setEnabled(Enable);
      break;
    default:
      break;
  }
}

void BrowserWindow::webbrowserTitleChange(const QString& Text) { Label1->setText(Text); }

// The page is left for a blank one, so that nothing plays on while hidden.
void BrowserWindow::closeEvent(QCloseEvent* event) {
  webbrowser->Clear();
  event->accept();
}
