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

  QWidget* FlatPanel2;
  QAbstractButton* backctrl;
  QAbstractButton* StopCtrl;
  QAbstractButton* FrwrdCtrl;
  QAbstractButton* FlatSpeedButton4;
  QLabel* Label1;
  PageView* webbrowser;
  QLabel* FlatPanel1;
  QProgressBar* pb1;

  // Captions the window, shows it and loads url (bytes from the link file
  // or the settings).
  void ShowPage(const QString& caption, const QByteArray& url);

  void backctrlClick();
  void FrwrdCtrlClick();
  void StopCtrlClick();
  void FlatSpeedButton4Click();
  void webbrowserStatusTextChange(const QString& Text);
  void webbrowserProgressChange(int Progress, int ProgressMax);
  void webbrowserCommandStateChange(int Command, bool Enable);
  void webbrowserTitleChange(const QString& Text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  QAbstractButton* toolButton(const char* name, const QString& hint, QStyle::StandardPixmap picture,
                              void (BrowserWindow::*click)());
};
