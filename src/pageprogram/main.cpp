// davozazu-browser: the page engine of the player's browser window, in a
// program of its own so that the player never loads the engine and a
// crashing page never stops the music. The player starts it with the path
// of its local socket. The program names its page window to the player,
// which takes it into its browser window; it follows the player's commands
// and reports status text, progress, command state and title back. It opens
// web pages (http and https) only, and ends when the player's socket closes.
#include "BrowserProtocol.h"

#include <QApplication>
#include <QLocalSocket>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace {

// Far outside every screen: where the page window waits, unmanaged by any
// window manager, until the player takes it into its browser window.
constexpr int kOutside = -30000;

// A page that follows web addresses only, whoever asks: the player, a link
// or a script of the page. Frames may still hold their empty documents.
class WebOnlyPage : public QWebEnginePage {
 public:
  explicit WebOnlyPage(QObject* parent) : QWebEnginePage(parent) {}

  std::function<void(const QUrl&)> refused;
  // The one empty page the player may ask for.
  bool blankAllowed = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (browserOpens(url)) return true;
    const bool blank = url.scheme() == u"about" && (url.path() == u"blank" || url.path() == u"srcdoc");
    if (blank && (!isMainFrame || std::exchange(blankAllowed, false))) return true;
    if (isMainFrame && refused) refused(url);
    return false;
  }

  // The engine itself stops a web page's way to local files and top-level
  // data addresses before asking acceptNavigationRequest; it reports that
  // only on the page's console.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                const QString&) override {
    static const QLatin1String kEngineRefusals[] = {QLatin1String("Not allowed to load local resource: "),
                                                    QLatin1String("Not allowed to navigate top frame to data URL: ")};
    if (level != ErrorMessageLevel || !refused) return;
    for (QLatin1String refusal : kEngineRefusals)
      if (message.startsWith(refusal)) refused(QUrl(message.mid(refusal.size())));
  }
};

class PageProgram : public QObject {
 public:
  explicit PageProgram(const QString& socketPath) : page_(new WebOnlyPage(&view_)) {
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    page_->refused = [this](const QUrl& url) { send("status", {refusedAddressText(url).toUtf8()}); };
    view_.setPage(page_);
    view_.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    view_.setAttribute(Qt::WA_ShowWithoutActivating);
    view_.installEventFilter(this);
    connect(&socket_, &QLocalSocket::readyRead, this, &PageProgram::readCommands);
    connect(&socket_, &QLocalSocket::disconnected, qApp, &QApplication::quit);
    connect(&socket_, &QLocalSocket::errorOccurred, qApp, [] { QApplication::exit(1); });
    connect(&socket_, &QLocalSocket::connected, this, [this] {
      view_.setGeometry(kOutside, kOutside, 640, 480);
      view_.show();
      view_.setFocus();  // the keys, once the player gives them
      nameWindow();
    });
    connectView();
    socket_.connectToServer(socketPath);
  }

 protected:
  // The engine may make the view's window again (when its drawing changes
  // to the graphics card); the player then takes the new one.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &view_ && event->type() == QEvent::WinIdChange) nameWindow();
    return QObject::eventFilter(watched, event);
  }

 private:
  void connectView() {
    connect(&view_, &QWebEngineView::titleChanged, this,
            [this](const QString& title) { send("title", {title.toUtf8()}); });
    connect(&view_, &QWebEngineView::loadStarted, this, [this] {
      loading_ = true;
      send("status", {"Lade " + view_.url().toEncoded() + "..."});
      sendCommandState();
    });
    connect(&view_, &QWebEngineView::loadProgress, this, [this](int progress) {
      if (loading_) send("progress", {QByteArray::number(progress), "100"});
    });
    connect(&view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
      loading_ = false;
      send("progress", {"-1", "100"});
      send("status", {ok ? QByteArray("Fertig") : QByteArray("Die Seite konnte nicht geladen werden")});
      sendCommandState();
    });
    connect(&view_, &QWebEngineView::urlChanged, this, [this] { sendCommandState(); });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { send("status", {url.isEmpty() ? QByteArray("Fertig") : url.toUtf8()}); });
  }

  void nameWindow() {
    const WId window = view_.internalWinId();
    if (window == 0 || window == named_ || socket_.state() != QLocalSocket::ConnectedState) return;
    named_ = window;
    send("window", {QByteArray::number(quint64(window))});
  }

  void sendCommandState() {
    QWebEngineHistory* history = view_.history();
    send("command", {QByteArray::number(BrowserCommand::Back), QByteArray::number(history->canGoBack()), ""});
    send("command", {QByteArray::number(BrowserCommand::Forward), QByteArray::number(history->canGoForward()), ""});
    send("command", {QByteArray::number(BrowserCommand::All), "1", QByteArray::number(loading_)});
  }

  void send(const QByteArray& verb, const QList<QByteArray>& arguments) {
    socket_.write(encodeBrowserMessage(verb, arguments));
  }

  void readCommands() {
    if (!readBrowserLines(socket_, [this](const BrowserMessage& message) { run(message); })) {
      fprintf(stderr, "davozazu-browser: the player sent a line longer than %lld bytes\n", qlonglong(browserLineLimit));
      QApplication::exit(1);
    }
  }

  void run(const BrowserMessage& message) {
    if (message.verb == "navigate") {
      view_.setUrl(QUrl::fromEncoded(message.arguments.value(0)));
    } else if (message.verb == "blank") {
      page_->blankAllowed = true;
      view_.setUrl(QUrl(QStringLiteral("about:blank")));
    } else if (message.verb == "back") {
      view_.back();
    } else if (message.verb == "forward") {
      view_.forward();
    } else if (message.verb == "stop") {
      view_.stop();
    } else if (message.verb == "reload") {
      view_.reload();
    }
  }

  QLocalSocket socket_;
  QWebEngineView view_;
  WebOnlyPage* page_;
  WId named_ = 0;
  bool loading_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // The engine's sandbox refuses to run as root; only then it is switched off.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() != 2) {
    fprintf(stderr, "usage: davozazu-browser <socket of the player>\n");
    return 2;
  }
  PageProgram program(arguments.at(1));
  return app.exec();
}
