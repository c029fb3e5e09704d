// The page area of the browser window. The pages themselves are shown by the
// page program davozazu-browser, started at the first navigation and again
// at the next one after it has ended. Its window is taken into this widget
// (moved, resized, shown and hidden with it, and given the keyboard while
// this widget has the focus of the active window); the page program reports
// back through the four notifications.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

class PageProgramServer;
struct BrowserMessage;

class PageView : public QWidget, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  explicit PageView(QWidget* parent = nullptr);
  ~PageView() override;

  // Opens url when it is a web page (http or https); for any other address
  // nothing is loaded and the status text says so.
  void navigate(const QUrl& url);
  void goBack();
  void goForward();
  void stop();
  void refresh();
  // Leaves the page for an empty one.
  void clear();
  // A page is loading.
  bool busy() const { return busy_; }
  // The page program runs.
  bool running() const { return process_.state() != QProcess::NotRunning; }
  // The page program's process id; 0 when it does not run.
  qint64 processId() const { return process_.processId(); }
  // The page program's window shown in this widget; 0 when there is none.
  WId pageWindow() const { return pageWindow_; }

 signals:
  void statusTextChange(const QString& text);
  void progressChange(int progress, int progressMax);
  // Command: -1 all commands, 1 forward, 2 back.
  void commandStateChange(int command, bool enable);
  void titleChange(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void start();
  void send(const QByteArray& line);
  void handle(const BrowserMessage& message);
  void takePageWindow(WId window);
  void dropPageWindow();
  void giveKeyboardToPage();
  void programEnded();

  QProcess process_;
  PageProgramServer* server_;
  QPointer<QWidget> page_;  // holds the page program's window
  WId pageWindow_ = 0;
  bool busy_ = false;
};
