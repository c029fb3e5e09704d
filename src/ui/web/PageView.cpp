#include "PageView.h"

#include "BrowserProtocol.h"
#include "PageProgramServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>
#include <xcb/xcb.h>

namespace {
constexpr int kEndWaitMs = 3000;

// Beside the player in a build or a portable folder; where an installation
// keeps helper programs (<prefix>/libexec/davozazu) otherwise.
QString pageProgramPath() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.absoluteFilePath(QStringLiteral("davozazu-browser"));
  if (QFileInfo::exists(beside)) return beside;
  return programDir.absoluteFilePath(QStringLiteral("../libexec/davozazu/davozazu-browser"));
}
}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent), server_(new PageProgramServer(this)) {
  setAccessibleName(QStringLiteral("Seite"));
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  connect(&process_, &QProcess::finished, this, &PageView::programEnded);
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      qWarning("daVozazu: cannot start %s: %s", qPrintable(pageProgramPath()), qPrintable(process_.errorString()));
      programEnded();
    }
  });
  connect(server_, &PageProgramServer::received, this, &PageView::handle);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

PageView::~PageView() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  process_.disconnect(this);  // the window around this widget is going
  delete server_;             // the page program ends when its socket closes
  if (running() && !process_.waitForFinished(kEndWaitMs)) process_.kill();
}

void PageView::navigate(const QUrl& url) {
  if (!browserOpens(url)) {
    emit statusTextChange(refusedAddressText(url));
    return;
  }
  if (!running()) start();
  send(encodeBrowserMessage("navigate", {url.toEncoded()}));
}

void PageView::goBack() { send(encodeBrowserMessage("back")); }
void PageView::goForward() { send(encodeBrowserMessage("forward")); }
void PageView::stop() { send(encodeBrowserMessage("stop")); }
void PageView::refresh() { send(encodeBrowserMessage("reload")); }
void PageView::clear() { send(encodeBrowserMessage("blank")); }

void PageView::start() {
  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  server_->listen(browserSocketPath(runtime, QCoreApplication::applicationPid()));
  process_.start(pageProgramPath(), {server_->fullServerName()});
  server_->admit(process_.processId());
}

void PageView::send(const QByteArray& line) {
  if (running()) server_->send(line);
}

void PageView::handle(const BrowserMessage& message) {
  if (message.verb == "window") {
    takePageWindow(WId(message.arguments.value(0).toULongLong()));
  } else if (message.verb == "status") {
    emit statusTextChange(message.text(0));
  } else if (message.verb == "progress") {
    emit progressChange(message.number(0), message.number(1));
  } else if (message.verb == "command") {
    if (message.number(0) == BrowserCommand::All) busy_ = message.number(2) != 0;
    emit commandStateChange(message.number(0), message.number(1) != 0);
  } else if (message.verb == "title") {
    emit titleChange(message.text(0));
  }
}

// The page program's window becomes a child window of this widget; a new
// one (the program made its window again) replaces the old.
void PageView::takePageWindow(WId window) {
  if (window == 0 || window == pageWindow_) return;
  dropPageWindow();
  pageWindow_ = window;
  page_ = QWidget::createWindowContainer(QWindow::fromWinId(window), this);
  page_->setAccessibleName(accessibleName());
  page_->setFocusPolicy(Qt::NoFocus);  // this widget keeps the focus for it
  layout()->addWidget(page_);
  page_->show();
  giveKeyboardToPage();
}

void PageView::dropPageWindow() {
  delete page_;
  pageWindow_ = 0;
}

void PageView::focusInEvent(QFocusEvent*) { giveKeyboardToPage(); }

// A window manager (or the toolkit answering it) hands the input focus to
// the browser window itself, also while it counts as active already and
// also taking it back from the page: it is passed on to the page once the
// toolkit has seen it.
bool PageView::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !page_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
  const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
  if (focus->event == xcb_window_t(window()->internalWinId()) && focus->detail != XCB_NOTIFY_DETAIL_POINTER)
    QMetaObject::invokeMethod(this, &PageView::giveKeyboardToPage, Qt::QueuedConnection);
  return false;
}

// The page program's window is a child window of another program: the X
// server sends it the keys only while it holds the input focus, which it
// gets while the page area has the focus of the active browser window.
void PageView::giveKeyboardToPage() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !page_ || !page_->isVisible() || !hasFocus()) return;
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(pageWindow_), XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
}

// The page and its history went with the program.
void PageView::programEnded() {
  server_->admit(0);
  dropPageWindow();
  busy_ = false;
  emit progressChange(-1, 0);
  emit commandStateChange(BrowserCommand::Back, false);
  emit commandStateChange(BrowserCommand::Forward, false);
  emit commandStateChange(BrowserCommand::All, true);
}
