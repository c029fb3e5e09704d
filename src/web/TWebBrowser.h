// The page area of the browser window. The pages themselves are shown by the
// page program davozazu-browser, started at the first navigation and again
// at the next one after it has ended; its view lives inside this widget's
// window. The page program reports back through the four notifications.
#pragma once

#include <QLocalServer>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

class QLocalSocket;
struct BrowserMessage;

class TWebBrowser : public QWidget {
  Q_OBJECT

 public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  ~TWebBrowser() override;

  void Navigate(const QUrl& url);
  void GoBack();
  void GoForward();
  void Stop();
  void Refresh();
  // A page is loading.
  bool Busy() const { return busy_; }
  // The page program runs.
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // The page program's process id; 0 when it does not run.
  qint64 ProcessId() const { return process_.processId(); }

 signals:
  void StatusTextChange(const QString& Text);
  void ProgressChange(int Progress, int ProgressMax);
  // Command: -1 all commands, 1 forward, 2 back.
  void CommandStateChange(int Command, bool Enable);
  void TitleChange(const QString& Text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void start();
  void takeConnection();
  void send(const QByteArray& line);
  void sendSize();
  void readNotifications();
  void handle(const BrowserMessage& message);
  void programEnded();

  QProcess process_;
  QLocalServer server_;
  QPointer<QLocalSocket> peer_;
  QByteArray waiting_;  // lines sent before the page program connected
  bool busy_ = false;
};
