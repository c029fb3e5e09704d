#include "AppWindows.h"

#include "DisplayText.h"
#include "MediaControls.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "TitleHistory.h"
#include "TitleHistoryWindow.h"
#include "TitleNotifier.h"
#include "PlayerWindow.h"
#include "AboutWindow.h"
#include "LinkUpdateWindow.h"
#include "CreditsWindow.h"
#include "BrowserWindow.h"
#include "ChatWindow.h"
#include "QueryWindow.h"
#include "ColourCodeHelp.h"
#include "OptionsDialog.h"
#include "StreamTypeDialog.h"
#include "StreamInfoWindow.h"
#include "UpdateNotice.h"

PlayerWindow* playerWindow = nullptr;
AboutWindow* aboutWindow = nullptr;
ChatWindow* chatWindow = nullptr;
OptionsDialog* optionsDialog = nullptr;
StreamInfoWindow* streamInfoWindow = nullptr;
BrowserWindow* browserWindow = nullptr;
LinkUpdateWindow* linkUpdateWindow = nullptr;
ColourCodeHelp* colourCodeHelp = nullptr;
QueryWindow* queryWindow = nullptr;
StreamTypeDialog* streamTypeDialog = nullptr;
UpdateNotice* updateNotice = nullptr;
CreditsWindow* creditsWindow = nullptr;

namespace {

PlayerWindow::StreamType AskStreamType(StreamTypeDialog& dialog) {
  switch (dialog.exec()) {
    case StreamTypeDialog::ResultDsl:
      return PlayerWindow::StreamType::Dsl;
    case StreamTypeDialog::ResultModem:
      return PlayerWindow::StreamType::Modem;
    case StreamTypeDialog::ResultNone:
      return PlayerWindow::StreamType::NoConnection;
    default:
      return PlayerWindow::StreamType::Undecided;
  }
}

// Brings a secondary window up: shown, in front, with the focus.
void Present(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

void ConnectAbout() {
  QObject::connect(playerWindow, &PlayerWindow::AboutRequested, aboutWindow, [] { Present(aboutWindow); });
  QObject::connect(aboutWindow, &AboutWindow::CreditsRequested, aboutWindow, [] {
    if (creditsWindow) Present(creditsWindow);
  });
}

void ConnectOptions() {
  QObject::connect(playerWindow, &PlayerWindow::OptionsRequested, optionsDialog, [] { Present(optionsDialog); });
  QObject::connect(optionsDialog, &OptionsDialog::SkinApplied, playerWindow, &PlayerWindow::LoadSkin);
  QObject::connect(optionsDialog, &OptionsDialog::AboutRequested, aboutWindow, [] { Present(aboutWindow); });
  QObject::connect(optionsDialog, &OptionsDialog::SettingsSaved, playerWindow, [] {
    playerWindow->ReadProgramSettings();
    playerWindow->ReadStreamUrls();
    chatWindow->LoadChatSettings();
  });
}

void ConnectMainWindow() {
  QObject::connect(playerWindow, &PlayerWindow::TagDumpRequested, playerWindow, [](const QByteArray& tagDump) {
    if (streamInfoWindow) streamInfoWindow->showTagDump(tagDump);
  });
  QObject::connect(playerWindow, &PlayerWindow::StreamTypeNeeded, playerWindow, [] {
    if (streamTypeDialog) playerWindow->StreamTypeChosen(AskStreamType(*streamTypeDialog));
  });
}

// The news links, the web chat and the links in chat and query lines open in
// the built-in browser.
void OpenChatLink(const QByteArray& url) { browserWindow->ShowPage(QStringLiteral("Browser - ") + displayLine(url), url); }

void ConnectLinks() {
  QObject::connect(chatWindow, &ChatWindow::LinkOpened, browserWindow, &OpenChatLink);
  QObject::connect(playerWindow, &PlayerWindow::LinkRequested, browserWindow, [](const QByteArray& caption, const QByteArray& url) {
    browserWindow->ShowPage(QStringLiteral("Browser - ") + displayLine(caption), url);
  });
  QObject::connect(playerWindow, &PlayerWindow::ChatInBrowserRequested, browserWindow,
                   [](const QByteArray& url) { browserWindow->ShowPage(QStringLiteral("Browser - CHAT"), url); });
}

void ConnectLinkUpdate() {
  QObject::connect(playerWindow, &PlayerWindow::LinkUpdateRequested, linkUpdateWindow, [] {
    linkUpdateWindow->show();
    linkUpdateWindow->StartUpdate();
  });
  QObject::connect(linkUpdateWindow, &LinkUpdateWindow::LinksReplaced, playerWindow, [] {
    playerWindow->ReadStreamUrls();
    playerWindow->LoadLinks();
  });
}

void ConnectUpdate() {
  // The ID made by the check's start is kept by the main window.
  playerWindow->UpdateID = updateNotice->UpdateID;
  QObject::connect(updateNotice, &UpdateNotice::UpdateValuesChanged, playerWindow,
                   [](const QByteArray& updateId, const QByteArray& updateLastVGot) {
                     playerWindow->UpdateID = updateId;
                     playerWindow->UpdateLastVGot = updateLastVGot;
                   });
  QObject::connect(updateNotice, &UpdateNotice::AboutRequested, aboutWindow, [] { Present(aboutWindow); });
}

// The chat reaches the player window, its colour-code help and the query
// window through here.
void ConnectChatWindows() {
  QObject::connect(playerWindow, &PlayerWindow::ChatRequested, chatWindow, [] { Present(chatWindow); });
  QObject::connect(chatWindow, &ChatWindow::PlayerWindowRequested, playerWindow, &PlayerWindow::Fensterzeigen1Click);
  QObject::connect(chatWindow, &ChatWindow::ColorCodeHelpRequested, colourCodeHelp, &ColourCodeHelp::ShowAt);
  QObject::connect(chatWindow, &ChatWindow::ColorCodeHelpDismissed, colourCodeHelp, &QWidget::hide);
  QObject::connect(chatWindow, &ChatWindow::QueryWindowRequested, queryWindow, [] { Present(queryWindow); });
  QObject::connect(chatWindow, &ChatWindow::QueryMessage, queryWindow, &QueryWindow::AddQueryMessage);
  QObject::connect(chatWindow, &ChatWindow::QueryOpened, queryWindow, &QueryWindow::OpenQuery);
  QObject::connect(queryWindow, &QueryWindow::LinkOpened, browserWindow, &OpenChatLink);
}

NowPlaying NowPlayingOf(int channelState, const QByteArray& title, const QByteArray& station) {
  PlaybackStatus status = PlaybackStatus::Playing;  // also while the buffer runs dry
  if (channelState == CHANNEL_STOPPED)
    status = PlaybackStatus::Stopped;
  else if (channelState == CHANNEL_PAUSED)
    status = PlaybackStatus::Paused;
  return {status, title, station};
}

}  // namespace

template <class Window, class... Arguments>
void AppWindows::Make(Window*& reference, const Arguments&... arguments) {
  reference = new Window(arguments...);
  created_.append(reference);
}

void AppWindows::ConnectDesktop() {
  mediaControls_ = std::make_unique<MediaControls>();
  titleNotifier_ = std::make_unique<TitleNotifier>();
  MediaControls* controls = mediaControls_.get();
  TitleNotifier* notifier = titleNotifier_.get();
  controls->SetVolume(playerWindow->b_vol->Position());
  QObject::connect(playerWindow, &PlayerWindow::StreamTicked, controls,
                   [controls, notifier](int state, const QByteArray& title, const QByteArray& station) {
                     const NowPlaying nowPlaying = NowPlayingOf(state, title, station);
                     controls->SetNowPlaying(nowPlaying);
                     notifier->SetNowPlaying(nowPlaying);
                   });
  QObject::connect(playerWindow, &PlayerWindow::VolumeChanged, controls, &MediaControls::SetVolume);
  QObject::connect(optionsDialog, &OptionsDialog::SettingsSaved, notifier, &TitleNotifier::ReadSettings);
  // A chat line naming the user while the chat is in the background.
  QObject::connect(chatWindow, &ChatWindow::Highlighted, notifier, &TitleNotifier::AnnounceChatHighlight);
  QObject::connect(chatWindow, &ChatWindow::Highlighted, playerWindow,
                   [](const QString& summary) { playerWindow->ShowChatHighlight(summary); });
  QObject::connect(chatWindow, &ChatWindow::Activated, playerWindow, [] { playerWindow->ShowChatHighlight({}); });
  // Queued: the bus gets its answer at once, also while a stream connects
  // or Play asks for the connection type.
  const auto command = [controls](auto signal, auto slot) {
    QObject::connect(controls, signal, playerWindow, slot, Qt::QueuedConnection);
  };
  command(&MediaControls::PlayRequested, &PlayerWindow::DesktopPlay);
  command(&MediaControls::PauseRequested, &PlayerWindow::b_pauseClick);
  command(&MediaControls::StopRequested, &PlayerWindow::b_stopClick);
  command(&MediaControls::VolumeRequested, &PlayerWindow::SetVolume);
  command(&MediaControls::RaiseRequested, &PlayerWindow::Fensterzeigen1Click);
  command(&MediaControls::QuitRequested, &PlayerWindow::Beenden1Click);
}

void AppWindows::ConnectTitleHistory() {
  titleHistory_ = std::make_unique<TitleHistory>(ProgramFolder::file(QStringLiteral("kvtitel.ini")));
  titleHistoryWindow_ = std::make_unique<TitleHistoryWindow>();
  TitleHistory* history = titleHistory_.get();
  TitleHistoryWindow* window = titleHistoryWindow_.get();
  window->setTitles(history->titles());
  QObject::connect(playerWindow, &PlayerWindow::TitleHistoryRequested, window, [window] { Present(window); });
  QObject::connect(playerWindow, &PlayerWindow::StreamTicked, window,
                   [history, window](int state, const QByteArray& title, const QByteArray&) {
                     // A history that cannot be written still lists the titles
                     // of this run; the player goes on either way.
                     if (state != CHANNEL_STOPPED && history->add(displayLine(title), QDateTime::currentDateTimeUtc()))
                       window->setTitles(history->titles());
                   });
}

AppWindows::AppWindows() {
  Make(playerWindow);
  ConnectMainWindow();
  if (ProgramEnding()) return;
  Make(aboutWindow);
  ConnectAbout();
  Make(chatWindow, playerWindow->PlayerName);
  Make(optionsDialog);
  ConnectOptions();
  ConnectDesktop();
  ConnectTitleHistory();
  Make(streamInfoWindow);
  Make(browserWindow);
  ConnectLinks();
  Make(linkUpdateWindow, playerWindow->UpdateUrl, playerWindow->UpdateAtStartup);
  ConnectLinkUpdate();
  Make(colourCodeHelp);
  Make(queryWindow, chatWindow->irc);
  ConnectChatWindows();
  Make(streamTypeDialog);
  Make(updateNotice, playerWindow->UpdateID, playerWindow->UpdateLastVGot);
  ConnectUpdate();
  Make(creditsWindow);
}

AppWindows::~AppWindows() {
  mediaControls_.reset();
  titleNotifier_.reset();
  titleHistoryWindow_.reset();
  titleHistory_.reset();
  while (!created_.isEmpty()) delete created_.takeLast();
  playerWindow = nullptr;
  aboutWindow = nullptr;
  chatWindow = nullptr;
  optionsDialog = nullptr;
  streamInfoWindow = nullptr;
  browserWindow = nullptr;
  linkUpdateWindow = nullptr;
  colourCodeHelp = nullptr;
  queryWindow = nullptr;
  streamTypeDialog = nullptr;
  updateNotice = nullptr;
  creditsWindow = nullptr;
}

QStringList AppWindows::CreatedWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
