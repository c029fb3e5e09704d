/*
 * Creates every window of the program at start-up in one fixed sequence and wires them with Qt
 * connections, through one Forms object and program-wide pointers. Make() sets a pointer and
 * appends the window to created_. Each Connect step runs only once the windows it names exist, so
 * the order of steps in the constructor is what keeps every connection valid. The media controls,
 * title notifier and title history are held in separate unique pointers. The destructor releases
 * those first, deletes the windows newest first and clears every pointer.
 */
#include "Forms.h"

#include "DisplayText.h"
#include "MediaControls.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "TitleHistory.h"
#include "TitleHistoryWindow.h"
#include "TitleNotifier.h"
#include "Unit1.h"
#include "f_about_.h"
#include "f_aktuelles_upd_.h"
#include "f_bilder_.h"
#include "f_browser_.h"
#include "f_chat_.h"
#include "f_irc_query_.h"
#include "f_irccodes_.h"
#include "f_optionen_.h"
#include "f_select_.h"
#include "f_strminfo_.h"
#include "f_update_.h"

// Each pointer is set by Make() and cleared by ~Forms; the windows are owned through created_.
TForm1* Form1 = nullptr;
Tf_about* f_about = nullptr;
Tf_chat* f_chat = nullptr;
Tf_optionen* f_optionen = nullptr;
Tf_strminfo* f_strminfo = nullptr;
Tf_browser* f_browser = nullptr;
Tf_aktuelles_upd* f_aktuelles_upd = nullptr;
Tf_irccodes* f_irccodes = nullptr;
Tf_irc_query* f_irc_query = nullptr;
Tf_select* f_select = nullptr;
Tf_update* f_update = nullptr;
Tf_bilder* f_bilder = nullptr;

namespace {

// Any exec() code other than the three named results gives Undecided.
TForm1::StreamType AskStreamType(Tf_select& dialog) {
  switch (dialog.exec()) {
    case Tf_select::ResultDsl:
      return TForm1::StreamType::Dsl;
    case Tf_select::ResultModem:
      return TForm1::StreamType::Modem;
    case Tf_select::ResultNone:
      return TForm1::StreamType::NoConnection;
    default:
      return TForm1::StreamType::Undecided;
  }
}

// Brings a secondary window up: shown, in front, with the focus.
void Present(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

// f_about must exist when this runs. f_bilder is made last in the constructor, so the credits
// handler checks it for null when it fires.
void ConnectAbout() {
  QObject::connect(Form1, &TForm1::AboutRequested, f_about, [] { Present(f_about); });
  QObject::connect(f_about, &Tf_about::CreditsRequested, f_about, [] {
    if (f_bilder) Present(f_bilder);
  });
}

// The settingsSaved handler calls f_chat without a null check, which relies on f_chat being made
// before f_optionen.
void ConnectOptions() {
  QObject::connect(Form1, &TForm1::OptionsRequested, f_optionen, [] { Present(f_optionen); });
  QObject::connect(f_optionen, &Tf_optionen::SkinApplied, Form1, &TForm1::LoadSkin);
  QObject::connect(f_optionen, &Tf_optionen::AboutRequested, f_about, [] { Present(f_about); });
  QObject::connect(f_optionen, &Tf_optionen::SettingsSaved, Form1, [] {
    Form1->ReadProgramSettings();
    Form1->ReadStreamUrls();
    f_chat->LoadChatSettings();
  });
}

// Runs before the ProgramEnding() check, while f_strminfo and f_select are still null; both
// lambdas read the pointer when they fire and do nothing until the window exists.
void ConnectMainWindow() {
  QObject::connect(Form1, &TForm1::TagDumpRequested, Form1, [](const QByteArray& tagDump) {
    if (f_strminfo) f_strminfo->showTagDump(tagDump);
  });
  QObject::connect(Form1, &TForm1::StreamTypeNeeded, Form1, [] {
    if (f_select) Form1->StreamTypeChosen(AskStreamType(*f_select));
  });
}

// The news links, the web chat and the links in chat and query lines open in
// the built-in browser.
void OpenChatLink(const QByteArray& url) { f_browser->ShowPage(QStringLiteral("Browser - ") + displayLine(url), url); }

// Needs both f_chat and f_browser to exist; chat links and the player's link requests all open in
// the one browser window.
void ConnectLinks() {
  QObject::connect(f_chat, &Tf_chat::LinkOpened, f_browser, &OpenChatLink);
  QObject::connect(Form1, &TForm1::LinkRequested, f_browser, [](const QByteArray& caption, const QByteArray& url) {
    f_browser->ShowPage(QStringLiteral("Browser - ") + displayLine(caption), url);
  });
  QObject::connect(Form1, &TForm1::ChatInBrowserRequested, f_browser,
                   [](const QByteArray& url) { f_browser->ShowPage(QStringLiteral("Browser - CHAT"), url); });
}

void ConnectLinkUpdate() {
  QObject::connect(Form1, &TForm1::LinkUpdateRequested, f_aktuelles_upd, [] {
    f_aktuelles_upd->show();
    f_aktuelles_upd->StartUpdate();
  });
  QObject::connect(f_aktuelles_upd, &Tf_aktuelles_upd::LinksReplaced, Form1, [] {
    Form1->ReadStreamUrls();
    Form1->LoadLinks();
  });
}

// Uses f_about as a context, so it must run after Make(f_about); here it runs right after
// Make(f_update).
void ConnectUpdate() {
  // The ID made by the check's start is kept by the main window.
  Form1->UpdateID = f_update->UpdateID;
  QObject::connect(f_update, &Tf_update::UpdateValuesChanged, Form1,
                   [](const QByteArray& updateId, const QByteArray& updateLastVGot) {
                     Form1->UpdateID = updateId;
                     Form1->UpdateLastVGot = updateLastVGot;
                   });
  QObject::connect(f_update, &Tf_update::AboutRequested, f_about, [] { Present(f_about); });
}

// The chat reaches the player window, its colour-code help and the query
// window through here.
void ConnectChatWindows() {
  // Connects the chat to f_irccodes and f_irc_query by direct member slots, so both windows must
  // already be made; the constructor makes them just before this call.
  QObject::connect(Form1, &TForm1::ChatRequested, f_chat, [] { Present(f_chat); });
  QObject::connect(f_chat, &Tf_chat::PlayerWindowRequested, Form1, &TForm1::Fensterzeigen1Click);
  QObject::connect(f_chat, &Tf_chat::ColorCodeHelpRequested, f_irccodes, &Tf_irccodes::ShowAt);
  QObject::connect(f_chat, &Tf_chat::ColorCodeHelpDismissed, f_irccodes, &QWidget::hide);
  QObject::connect(f_chat, &Tf_chat::QueryWindowRequested, f_irc_query, [] { Present(f_irc_query); });
  QObject::connect(f_chat, &Tf_chat::QueryMessage, f_irc_query, &Tf_irc_query::AddQueryMessage);
  QObject::connect(f_chat, &Tf_chat::QueryOpened, f_irc_query, &Tf_irc_query::OpenQuery);
  QObject::connect(f_irc_query, &Tf_irc_query::LinkOpened, f_browser, &OpenChatLink);
}

// CHANNEL_STOPPED gives Stopped, CHANNEL_PAUSED gives Paused, and every other channel state counts
// as Playing.
NowPlaying NowPlayingOf(int channelState, const QByteArray& title, const QByteArray& station) {
  PlaybackStatus status = PlaybackStatus::Playing;  // also while the buffer runs dry
  if (channelState == CHANNEL_STOPPED)
    status = PlaybackStatus::Stopped;
  else if (channelState == CHANNEL_PAUSED)
    status = PlaybackStatus::Paused;
  return {status, title, station};
}

}  // namespace

// Passes the arguments to the window's constructor, publishes the window through reference and
// records it in created_ for the destructor.
template <class Window, class... Arguments>
void Forms::Make(Window*& reference, const Arguments&... arguments) {
  reference = new Window(arguments...);
  created_.append(reference);
}

// Connects to f_optionen and f_chat, so it must follow both Make() calls. The controls start from
// the volume bar's position, and each stream tick reaches the controls and the notifier as one
// NowPlaying value.
void Forms::ConnectDesktop() {
  mediaControls_ = std::make_unique<MediaControls>();
  titleNotifier_ = std::make_unique<TitleNotifier>();
  MediaControls* controls = mediaControls_.get();
  TitleNotifier* notifier = titleNotifier_.get();
  controls->SetVolume(Form1->b_vol->Position());
  QObject::connect(Form1, &TForm1::StreamTicked, controls,
                   [controls, notifier](int state, const QByteArray& title, const QByteArray& station) {
                     const NowPlaying nowPlaying = NowPlayingOf(state, title, station);
                     controls->SetNowPlaying(nowPlaying);
                     notifier->SetNowPlaying(nowPlaying);
                   });
  QObject::connect(Form1, &TForm1::VolumeChanged, controls, &MediaControls::SetVolume);
  QObject::connect(f_optionen, &Tf_optionen::SettingsSaved, notifier, &TitleNotifier::ReadSettings);
  // A chat line naming the user while the chat is in the background.
  QObject::connect(f_chat, &Tf_chat::Highlighted, notifier, &TitleNotifier::AnnounceChatHighlight);
  QObject::connect(f_chat, &Tf_chat::Highlighted, Form1,
                   [](const QString& summary) { Form1->ShowChatHighlight(summary); });
  QObject::connect(f_chat, &Tf_chat::Activated, Form1, [] { Form1->ShowChatHighlight({}); });
  // Queued: the bus gets its answer at once, also while a stream connects
  // or Play asks for the connection type.
  const auto command = [controls](auto signal, auto slot) {
    // Queued, so each desktop command runs later from the event loop rather than inside the bus
    // call.
    QObject::connect(controls, signal, Form1, slot, Qt::QueuedConnection);
  };
  command(&MediaControls::PlayRequested, &TForm1::DesktopPlay);
  command(&MediaControls::PauseRequested, &TForm1::b_pauseClick);
  command(&MediaControls::StopRequested, &TForm1::b_stopClick);
  command(&MediaControls::VolumeRequested, &TForm1::SetVolume);
  command(&MediaControls::RaiseRequested, &TForm1::Fensterzeigen1Click);
  command(&MediaControls::QuitRequested, &TForm1::Beenden1Click);
}

// The history window is made at start-up and filled from the stored titles at once. Stopped ticks
// are skipped, and the list is refilled only when add() returns true.
void Forms::ConnectTitleHistory() {
  titleHistory_ = std::make_unique<TitleHistory>(ProgramFolder::file(QStringLiteral("kvtitel.ini")));
  titleHistoryWindow_ = std::make_unique<TitleHistoryWindow>();
  TitleHistory* history = titleHistory_.get();
  TitleHistoryWindow* window = titleHistoryWindow_.get();
  window->setTitles(history->titles());
  QObject::connect(Form1, &TForm1::TitleHistoryRequested, window, [window] { Present(window); });
  QObject::connect(Form1, &TForm1::StreamTicked, window,
                   [history, window](int state, const QByteArray& title, const QByteArray&) {
                     // A history that cannot be written still lists the titles
                     // of this run; the player goes on either way.
                     if (state != CHANNEL_STOPPED && history->add(displayLine(title), QDateTime::currentDateTimeUtc()))
                       window->setTitles(history->titles());
                   });
}

// f_chat is made with the player's name, f_irc_query with f_chat's irc member, and f_update with
// the main window's update values, so each of those follows the window it reads. Nothing but the
// main window is made once ProgramEnding() is true.
Forms::Forms() {
  Make(Form1);
  ConnectMainWindow();
  if (ProgramEnding()) return;
  Make(f_about);
  ConnectAbout();
  Make(f_chat, Form1->PlayerName);
  Make(f_optionen);
  ConnectOptions();
  ConnectDesktop();
  ConnectTitleHistory();
  Make(f_strminfo);
  Make(f_browser);
  ConnectLinks();
  Make(f_aktuelles_upd, Form1->UpdateUrl, Form1->UpdateAtStartup);
  ConnectLinkUpdate();
  Make(f_irccodes);
  Make(f_irc_query, f_chat->irc);
  ConnectChatWindows();
  Make(f_select);
  Make(f_update, Form1->UpdateID, Form1->UpdateLastVGot);
  ConnectUpdate();
  Make(f_bilder);
}

// The helper objects are released while the windows they are connected to still exist. The windows
// are then deleted newest first, leaving Form1 for last, and every pointer is cleared so later
// null checks see that they are gone.
Forms::~Forms() {
  mediaControls_.reset();
  titleNotifier_.reset();
  titleHistoryWindow_.reset();
  titleHistory_.reset();
  while (!created_.isEmpty()) delete created_.takeLast();
  Form1 = nullptr;
  f_about = nullptr;
  f_chat = nullptr;
  f_optionen = nullptr;
  f_strminfo = nullptr;
  f_browser = nullptr;
  f_aktuelles_upd = nullptr;
  f_irccodes = nullptr;
  f_irc_query = nullptr;
  f_select = nullptr;
  f_update = nullptr;
  f_bilder = nullptr;
}

// The list follows the fixed order of Make() calls; it holds only Form1 when the program was
// ending at start-up.
QStringList Forms::CreatedWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
