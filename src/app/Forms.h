// The program's windows: made once at start-up in their fixed order, wired
// to each other by their signals, and destroyed once at the end in the
// reverse order, so that each window's shutdown runs exactly once.
#pragma once

#include <QList>
#include <QStringList>
#include <memory>

class MediaControls;
class QWidget;
class TForm1;
class Tf_about;
class Tf_chat;
class Tf_bilder;
class Tf_optionen;
class Tf_strminfo;
class Tf_browser;
class Tf_aktuelles_upd;
class Tf_irccodes;
class Tf_irc_query;
class Tf_select;
class Tf_update;
class TitleHistory;
class TitleHistoryWindow;
class TitleNotifier;

class Forms {
 public:
  // Makes the windows in their order; the main window's creation reads the
  // settings the later windows use. A program told to end while the main
  // window starts makes no further windows.
  Forms();
  ~Forms();
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  // Class names of the windows made, in the order they were made.
  QStringList CreatedWindows() const;

 private:
  template <class Window, class... Arguments>
  void Make(Window*& reference, const Arguments&... arguments);
  // Media keys, desktop widgets and title notifications reach the player
  // window through here.
  void ConnectDesktop();
  // The titles played go to the history, which the player's menu shows.
  void ConnectTitleHistory();

  QList<QWidget*> created_;  // newest last
  // The player on the desktop's bus; gone before the windows are.
  std::unique_ptr<MediaControls> mediaControls_;
  std::unique_ptr<TitleNotifier> titleNotifier_;
  std::unique_ptr<TitleHistory> titleHistory_;
  std::unique_ptr<TitleHistoryWindow> titleHistoryWindow_;
};

// The program-wide windows; null before they are made and after the end.
extern TForm1* Form1;
extern Tf_about* f_about;
extern Tf_chat* f_chat;
extern Tf_optionen* f_optionen;
extern Tf_strminfo* f_strminfo;
extern Tf_browser* f_browser;
extern Tf_aktuelles_upd* f_aktuelles_upd;
extern Tf_irccodes* f_irccodes;
extern Tf_irc_query* f_irc_query;
extern Tf_select* f_select;
extern Tf_bilder* f_bilder;
extern Tf_update* f_update;
