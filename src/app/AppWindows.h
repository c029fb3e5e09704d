// The program's windows: those that work in the background are made at
// start-up in their fixed order, those a user opens now and then (chat,
// about, credits, options, stream info, colour codes, browser, query,
// title history) on the first request, which keeps their memory unused until
// then. Each is made once,
// wired to the others by their signals, and destroyed once at the end in
// the reverse order of making, so that each window's shutdown runs exactly
// once.
#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class MediaControls;
class QByteArray;
class QWidget;
class PlayerWindow;
class AboutWindow;
class ChatWindow;
class CreditsWindow;
class OptionsDialog;
class StreamInfoWindow;
class BrowserWindow;
class LinkUpdateWindow;
class ColourCodeHelp;
class QueryWindow;
class StreamTypeDialog;
class UpdateNotice;
class TitleHistory;
class TitleHistoryWindow;
class TitleNotifier;

class AppWindows {
 public:
  // Makes the start-up windows in their order; the main window's creation
  // reads the settings the later windows use. A program told to end while the main
  // window starts makes no further windows.
  AppWindows();
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // Class names of the windows made, in the order they were made.
  QStringList createdWindows() const;

 private:
  template <class Window, class... Arguments>
  void make(Window*& reference, const Arguments&... arguments);
  // The window of reference, made and wired on the first call.
  template <class Window, class... Arguments>
  Window& onDemand(Window*& reference, const std::function<void(Window&)>& wire, const Arguments&... arguments);
  ChatWindow& chat();
  AboutWindow& about();
  CreditsWindow& credits();
  OptionsDialog& options();
  StreamInfoWindow& streamInfo();
  ColourCodeHelp& colourHelp();
  BrowserWindow& browser();
  QueryWindow& query();
  void openChatLink(const QByteArray& url);
  TitleHistoryWindow& titleHistoryWindow();
  void connectWindowsOnDemand();
  void connectUpdate();
  // Media keys, desktop widgets and title notifications reach the player
  // window through here.
  void connectDesktop();
  // The titles played go to the history, which the player's menu shows.
  void connectTitleHistory();

  QList<QWidget*> created_;  // newest last
  // The player on the desktop's bus; gone before the windows are.
  std::unique_ptr<MediaControls> mediaControls_;
  std::unique_ptr<TitleNotifier> titleNotifier_;
  std::unique_ptr<TitleHistory> titleHistory_;
  std::unique_ptr<TitleHistoryWindow> titleHistoryWindow_;
};

// The program-wide windows; null before they are made and after the end.
extern PlayerWindow* playerWindow;
extern AboutWindow* aboutWindow;
extern ChatWindow* chatWindow;
extern OptionsDialog* optionsDialog;
extern StreamInfoWindow* streamInfoWindow;
extern BrowserWindow* browserWindow;
extern LinkUpdateWindow* linkUpdateWindow;
extern ColourCodeHelp* colourCodeHelp;
extern QueryWindow* queryWindow;
extern StreamTypeDialog* streamTypeDialog;
extern CreditsWindow* creditsWindow;
extern UpdateNotice* updateNotice;
