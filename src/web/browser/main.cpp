// davozazu-browser: the page engine of the player's browser window, in a
// program of its own so that the player never loads the engine and a
// crashing page never stops the music. The player starts it with the path
// of its local socket; the page view lives inside the player's page area
// (a window the player names by its id), follows the player's commands and
// reports status text, progress, command state and title back. The program
// ends when the player's socket closes.
#include "BrowserProtocol.h"

#include <QApplication>
#include <QLocalSocket>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <QWindow>
#include <unistd.h>

namespace {

class PageProgram : public QObject {
 public:
  explicit PageProgram(const QString& socketPath) {
    connect(&socket_, &QLocalSocket::readyRead, this, &PageProgram::readCommands);
    connect(&socket_, &QLocalSocket::disconnected, qApp, &QApplication::quit);
    connect(&socket_, &QLocalSocket::errorOccurred, qApp, [] { QApplication::exit(1); });
    connectView();
    socket_.connectToServer(socketPath);
  }

 private:
  void connectView() {
    connect(&view_, &QWebEngineView::titleChanged, this, [this](const QString& title) { send("title", {title.toUtf8()}); });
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
    connect(view_.page(), &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { send("status", {url.isEmpty() ? QByteArray("Fertig") : url.toUtf8()}); });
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
    while (socket_.canReadLine()) run(decodeBrowserMessage(socket_.readLine()));
  }

  void run(const BrowserMessage& message) {
    if (message.verb == "embed") {
      embed(message.arguments.value(0).toULongLong());
    } else if (message.verb == "size") {
      view_.setGeometry(0, 0, message.number(0), message.number(1));
    } else if (message.verb == "navigate") {
      view_.setUrl(QUrl::fromEncoded(message.arguments.value(0)));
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

  // The view becomes a child window of the player's page area.
  void embed(WId host) {
    view_.setAttribute(Qt::WA_NativeWindow);
    view_.setWindowFlags(Qt::FramelessWindowHint);
    view_.winId();
    view_.windowHandle()->setParent(QWindow::fromWinId(host));
    view_.show();
  }

  QLocalSocket socket_;
  QWebEngineView view_;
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
