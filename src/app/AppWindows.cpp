#include "AppWindows.h"

#include "AboutWindow.h"
#include "BrowserWindow.h"
#include "ChatWindow.h"
#include "ColourCodeHelp.h"
#include "CreditsWindow.h"
#include "DisplayText.h"
#include "LinkUpdateWindow.h"
#include "MediaControls.h"
#include "MessageBox.h"
#include "OptionsDialog.h"
#include "PlayerWindow.h"
#include "ProgramFolder.h"
#include "QueryWindow.h"
#include "StreamInfoWindow.h"
#include "StreamTypeDialog.h"
#include "TitleHistory.h"
#include "TitleHistoryWindow.h"
#include "TitleNotifier.h"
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

PlayerWindow::StreamType askStreamType(StreamTypeDialog& dialog) {
  switch (dialog.exec()) {
    case StreamTypeDialog::ResultDsl: return PlayerWindow::StreamType::Dsl;
    case StreamTypeDialog::ResultModem: return PlayerWindow::StreamType::Modem;
    case StreamTypeDialog::ResultNone: return PlayerWindow::StreamType::NoConnection;
    default: return PlayerWindow::StreamType::Undecided;
  }
}

// Brings a secondary window up: shown, in front, with the focus.
void present(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

void connectAbout() {
  QObject::connect(playerWindow, &PlayerWindow::aboutRequested, aboutWindow, [] { present(aboutWindow); });
  QObject::connect(aboutWindow, &AboutWindow::creditsRequested, aboutWindow, [] {
    if (creditsWindow) present(creditsWindow);
  });
}

void connectOptions() {
  QObject::connect(playerWindow, &PlayerWindow::optionsRequested, optionsDialog, [] { present(optionsDialog); });
  QObject::connect(optionsDialog, &OptionsDialog::skinApplied, playerWindow, &PlayerWindow::loadSkin);
  QObject::connect(optionsDialog, &OptionsDialog::aboutRequested, aboutWindow, [] { present(aboutWindow); });
  QObject::connect(optionsDialog, &OptionsDialog::settingsSaved, playerWindow, [] {
    playerWindow->readProgramSettings();
    playerWindow->readStreamUrls();
    chatWindow->loadChatSettings();
  });
}

void connectMainWindow() {
  QObject::connect(playerWindow, &PlayerWindow::tagDumpRequested, playerWindow, [](const QByteArray& tagDump) {
    if (streamInfoWindow) streamInfoWindow->showTagDump(tagDump);
  });
  QObject::connect(playerWindow, &PlayerWindow::streamTypeNeeded, playerWindow, [] {
    if (streamTypeDialog) playerWindow->streamTypeChosen(askStreamType(*streamTypeDialog));
  });
}

// The news links, the web chat and the links in chat and query lines open in
// the built-in browser.
void openChatLink(const QByteArray& url) {
  browserWindow->showPage(QStringLiteral("Browser - ") + displayLine(url), url);
}

void connectLinks() {
  QObject::connect(chatWindow, &ChatWindow::linkOpened, browserWindow, &openChatLink);
  QObject::connect(playerWindow, &PlayerWindow::linkRequested, browserWindow,
                   [](const QByteArray& caption, const QByteArray& url) {
                     browserWindow->showPage(QStringLiteral("Browser - ") + displayLine(caption), url);
                   });
  QObject::connect(playerWindow, &PlayerWindow::chatInBrowserRequested, browserWindow,
                   [](const QByteArray& url) { browserWindow->showPage(QStringLiteral("Browser - CHAT"), url); });
}

void connectLinkUpdate() {
  QObject::connect(playerWindow, &PlayerWindow::linkUpdateRequested, linkUpdateWindow, [] {
    linkUpdateWindow->show();
    linkUpdateWindow->startUpdate();
  });
  QObject::connect(linkUpdateWindow, &LinkUpdateWindow::linksReplaced, playerWindow, [] {
    playerWindow->readStreamUrls();
    playerWindow->loadLinks();
  });
}

void connectUpdate() {
  // The ID made by the check's start is kept by the main window.
  playerWindow->updateId = updateNotice->updateId;
  QObject::connect(updateNotice, &UpdateNotice::updateValuesChanged, playerWindow,
                   [](const QByteArray& updateId, const QByteArray& updateLastVGot) {
                     playerWindow->updateId = updateId;
                     playerWindow->updateLastVGot = updateLastVGot;
                   });
  QObject::connect(updateNotice, &UpdateNotice::aboutRequested, aboutWindow, [] { present(aboutWindow); });
}

// The chat reaches the player window, its colour-code help and the query
// window through here.
void connectChatWindows() {
  QObject::connect(playerWindow, &PlayerWindow::chatRequested, chatWindow, [] { present(chatWindow); });
  QObject::connect(chatWindow, &ChatWindow::playerWindowRequested, playerWindow, &PlayerWindow::showPlayerWindow);
  QObject::connect(chatWindow, &ChatWindow::colorCodeHelpRequested, colourCodeHelp, &ColourCodeHelp::showAt);
  QObject::connect(chatWindow, &ChatWindow::colorCodeHelpDismissed, colourCodeHelp, &QWidget::hide);
  QObject::connect(chatWindow, &ChatWindow::queryWindowRequested, queryWindow, [] { present(queryWindow); });
  QObject::connect(chatWindow, &ChatWindow::queryMessage, queryWindow, &QueryWindow::addQueryMessage);
  QObject::connect(chatWindow, &ChatWindow::queryOpened, queryWindow, &QueryWindow::openQuery);
  QObject::connect(queryWindow, &QueryWindow::linkOpened, browserWindow, &openChatLink);
}

NowPlaying nowPlayingOf(int channelState, const QByteArray& title, const QByteArray& station) {
  PlaybackStatus status = PlaybackStatus::Playing;  // also while the buffer runs dry
  if (channelState == CHANNEL_STOPPED)
    status = PlaybackStatus::Stopped;
  else if (channelState == CHANNEL_PAUSED)
    status = PlaybackStatus::Paused;
  return {status, title, station};
}

}  // namespace

template <class Window, class... Arguments>
void AppWindows::make(Window*& reference, const Arguments&... arguments) {
  reference = new Window(arguments...);
  created_.append(reference);
}

void AppWindows::connectDesktop() {
  mediaControls_ = std::make_unique<MediaControls>();
  titleNotifier_ = std::make_unique<TitleNotifier>();
  MediaControls* controls = mediaControls_.get();
  TitleNotifier* notifier = titleNotifier_.get();
  controls->setVolume(playerWindow->volumeBar->position());
  QObject::connect(playerWindow, &PlayerWindow::streamTicked, controls,
                   [controls, notifier](int state, const QByteArray& title, const QByteArray& station) {
                     const NowPlaying nowPlaying = nowPlayingOf(state, title, station);
                     controls->setNowPlaying(nowPlaying);
                     notifier->setNowPlaying(nowPlaying);
                   });
  QObject::connect(playerWindow, &PlayerWindow::volumeChanged, controls, &MediaControls::setVolume);
  QObject::connect(optionsDialog, &OptionsDialog::settingsSaved, notifier, &TitleNotifier::readSettings);
  // A chat line naming the user while the chat is in the background.
  QObject::connect(chatWindow, &ChatWindow::highlighted, notifier, &TitleNotifier::announceChatHighlight);
  QObject::connect(chatWindow, &ChatWindow::highlighted, playerWindow,
                   [](const QString& summary) { playerWindow->showChatHighlight(summary); });
  QObject::connect(chatWindow, &ChatWindow::activated, playerWindow, [] { playerWindow->showChatHighlight({}); });
  // Queued: the bus gets its answer at once, also while a stream connects
  // or Play asks for the connection type.
  const auto command = [controls](auto signal, auto slot) {
    QObject::connect(controls, signal, playerWindow, slot, Qt::QueuedConnection);
  };
  command(&MediaControls::playRequested, &PlayerWindow::desktopPlay);
  command(&MediaControls::pauseRequested, &PlayerWindow::onPauseClicked);
  command(&MediaControls::stopRequested, &PlayerWindow::onStopClicked);
  command(&MediaControls::volumeRequested, &PlayerWindow::setVolume);
  command(&MediaControls::raiseRequested, &PlayerWindow::showPlayerWindow);
  command(&MediaControls::quitRequested, &PlayerWindow::onQuitTriggered);
}

void AppWindows::connectTitleHistory() {
  titleHistory_ = std::make_unique<TitleHistory>(ProgramFolder::file(QStringLiteral("kvtitel.ini")));
  titleHistoryWindow_ = std::make_unique<TitleHistoryWindow>();
  TitleHistory* history = titleHistory_.get();
  TitleHistoryWindow* window = titleHistoryWindow_.get();
  window->setTitles(history->titles());
  QObject::connect(playerWindow, &PlayerWindow::titleHistoryRequested, window, [window] { present(window); });
  QObject::connect(playerWindow, &PlayerWindow::streamTicked, window,
                   [history, window](int state, const QByteArray& title, const QByteArray&) {
                     // A history that cannot be written still lists the titles
                     // of this run; the player goes on either way.
                     if (state != CHANNEL_STOPPED && history->add(displayLine(title), QDateTime::currentDateTimeUtc()))
                       window->setTitles(history->titles());
                   });
}

AppWindows::AppWindows() {
  make(playerWindow);
  connectMainWindow();
  if (programEnding()) return;
  make(aboutWindow);
  connectAbout();
  make(chatWindow, playerWindow->playerName);
  make(optionsDialog);
  connectOptions();
  connectDesktop();
  connectTitleHistory();
  make(streamInfoWindow);
  make(browserWindow);
  connectLinks();
  make(linkUpdateWindow, playerWindow->updateUrl, playerWindow->updateAtStartup);
  connectLinkUpdate();
  make(colourCodeHelp);
  make(queryWindow, chatWindow->irc);
  connectChatWindows();
  make(streamTypeDialog);
  make(updateNotice, playerWindow->updateId, playerWindow->updateLastVGot);
  connectUpdate();
  make(creditsWindow);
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

QStringList AppWindows::createdWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
