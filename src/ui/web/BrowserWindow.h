// BrowserWindow: the built-in browser window for the station's pages and the
// web chat: a toolbar (back, stop, forward, reload, the page title), the page
// area and a status line with a progress bar. Made once at start-up, hidden
// when closed.
#pragma once

#include <QStyle>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QProgressBar;
class PageView;

class BrowserWindow : public QWidget {
  Q_OBJECT

 public:
  explicit BrowserWindow(QWidget* parent = nullptr);

  QWidget* toolBar;
  QAbstractButton* backButton;
  QAbstractButton* stopButton;
  QAbstractButton* forwardButton;
  QAbstractButton* reloadButton;
  QLabel* titleLabel;
  PageView* pageView;
  QLabel* statusLabel;
  QProgressBar* progressBar;

  // Captions the window, shows it and loads url (bytes from the link file
  // or the settings).
  void showPage(const QString& caption, const QByteArray& url);

  void onBackClicked();
  void onForwardClicked();
  void onStopClicked();
  void onReloadClicked();
  void onStatusTextChanged(const QString& text);
  void onProgressChanged(int progress, int progressMax);
  void onCommandStateChanged(int command, bool enable);
  void onTitleChanged(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setUp();
  QAbstractButton* toolButton(const char* name, const QString& hint, QStyle::StandardPixmap picture,
                              void (BrowserWindow::*click)());
};
