/*
 * Builds and owns the program's windows through one AppWindows object. make() creates a window,
 * sets its program-wide pointer and appends it to created_; onDemand() does the same on the first
 * request and then runs a wiring function once. The constructor makes the main window first, then
 * the desktop bridge, title history, link update window, stream type dialog and update notice, and
 * finally connects request signals that build the other windows lazily. Lambdas read the global
 * pointers when they run, so a window made later is still reached. The destructor releases the
 * helper objects first, then deletes the windows newest first and clears every pointer.
 */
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

// The pointers only observe; the windows are owned through created_ and deleted by ~AppWindows
// alone.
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

// Maps the modal dialog's exec() code onto the player's stream type; any code other than the three
// named results gives Undecided.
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

// Connected before the start-up check, while streamTypeDialog is still null; the lambda reads the
// pointer when the signal fires, so a request that arrives before the dialog is made goes
// unanswered.
void connectMainWindow() {
  QObject::connect(playerWindow, &PlayerWindow::streamTypeNeeded, playerWindow, [] {
    if (streamTypeDialog) playerWindow->streamTypeChosen(askStreamType(*streamTypeDialog));
  });
}

// Each connection uses the receiving window as its context, so Qt drops the lambda once that
// window is deleted.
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

// CHANNEL_STOPPED gives Stopped, CHANNEL_PAUSED gives Paused, and every other channel state counts
// as Playing.
NowPlaying nowPlayingOf(int channelState, const QByteArray& title, const QByteArray& station) {
  PlaybackStatus status = PlaybackStatus::Playing;  // also while the buffer runs dry
  if (channelState == CHANNEL_STOPPED)
    status = PlaybackStatus::Stopped;
  else if (channelState == CHANNEL_PAUSED)
    status = PlaybackStatus::Paused;
  return {status, title, station};
}

}  // namespace

// Passes the arguments to the window's constructor, publishes the window through reference and
// records it in created_, whose order the destructor reverses.
template <class Window, class... Arguments>
void AppWindows::make(Window*& reference, const Arguments&... arguments) {
  reference = new Window(arguments...);
  created_.append(reference);
}

// Makes and wires the window only while reference is null; later calls return the same object
// without wiring it again, so no signal is connected twice. Callers name Window explicitly because
// a lambda cannot be deduced as a std::function parameter.
template <class Window, class... Arguments>
Window& AppWindows::onDemand(Window*& reference, const std::function<void(Window&)>& wire,
                             const Arguments&... arguments) {
  if (!reference) {
    make(reference, arguments...);
    wire(*reference);
  }
  return *reference;
}

AboutWindow& AppWindows::about() {
  return onDemand<AboutWindow>(aboutWindow, [this](AboutWindow& window) {
    QObject::connect(&window, &AboutWindow::creditsRequested, &window, [this] { present(&credits()); });
  });
}

CreditsWindow& AppWindows::credits() {
  return onDemand<CreditsWindow>(creditsWindow, [](CreditsWindow&) {});
}

// Two handlers listen to settingsSaved: the player rereads its settings and URLs, and the chat
// reloads only if it has been made. titleNotifier_ already exists here, because connectDesktop()
// runs in the constructor before connectWindowsOnDemand() wires the request that opens this
// dialog.
OptionsDialog& AppWindows::options() {
  return onDemand<OptionsDialog>(optionsDialog, [this](OptionsDialog& dialog) {
    QObject::connect(&dialog, &OptionsDialog::skinApplied, playerWindow, &PlayerWindow::loadSkin);
    QObject::connect(&dialog, &OptionsDialog::aboutRequested, &dialog, [this] { present(&about()); });
    QObject::connect(&dialog, &OptionsDialog::settingsSaved, playerWindow, [] {
      playerWindow->readProgramSettings();
      playerWindow->readStreamUrls();
      if (chatWindow) chatWindow->loadChatSettings();
    });
    QObject::connect(&dialog, &OptionsDialog::settingsSaved, titleNotifier_.get(), &TitleNotifier::readSettings);
  });
}

StreamInfoWindow& AppWindows::streamInfo() {
  return onDemand<StreamInfoWindow>(streamInfoWindow, [](StreamInfoWindow&) {});
}

ColourCodeHelp& AppWindows::colourHelp() {
  return onDemand<ColourCodeHelp>(colourCodeHelp, [](ColourCodeHelp&) {});
}

BrowserWindow& AppWindows::browser() {
  return onDemand<BrowserWindow>(browserWindow, [](BrowserWindow&) {});
}

// The news links, the web chat and the links in chat and query lines open in
// the built-in browser.
void AppWindows::openChatLink(const QByteArray& url) {
  browser().showPage(QStringLiteral("Browser - ") + displayLine(url), url);
}

// The query window is built on the chat's irc member, so chatWindow must exist first; every call
// of query() comes from a lambda wired inside chat(), which guarantees that.
QueryWindow& AppWindows::query() {
  return onDemand<QueryWindow>(
      queryWindow,
      [this](QueryWindow& window) {
        QObject::connect(&window, &QueryWindow::linkOpened, &window,
                         [this](const QByteArray& url) { openChatLink(url); });
      },
      chatWindow->irc);
}

// The chat reaches the player window, its colour-code help, the query
// window, the browser and the desktop through here.
ChatWindow& AppWindows::chat() {
  // The handlers reach query(), colourHelp() and openChatLink(), so the query window, the colour
  // help and the browser are made only when the chat first needs them. Dismissing the colour help
  // hides it only if it exists. The chat is built with the player's name.
  return onDemand<ChatWindow>(
      chatWindow,
      [this](ChatWindow& window) {
        QObject::connect(&window, &ChatWindow::playerWindowRequested, playerWindow, &PlayerWindow::showPlayerWindow);
        QObject::connect(&window, &ChatWindow::queryWindowRequested, &window, [this] { present(&query()); });
        QObject::connect(
            &window, &ChatWindow::queryMessage, &window,
            [this](const QByteArray& nick, const QByteArray& text) { query().addQueryMessage(nick, text); });
        QObject::connect(&window, &ChatWindow::queryOpened, &window,
                         [this](const QByteArray& nick, const QByteArray& text) { query().openQuery(nick, text); });
        QObject::connect(&window, &ChatWindow::linkOpened, &window,
                         [this](const QByteArray& url) { openChatLink(url); });
        QObject::connect(&window, &ChatWindow::colorCodeHelpRequested, &window,
                         [this](const QPoint& at) { colourHelp().showAt(at); });
        QObject::connect(&window, &ChatWindow::colorCodeHelpDismissed, &window, [] {
          if (colourCodeHelp) colourCodeHelp->hide();
        });
        // A chat line naming the user while the chat is in the background.
        QObject::connect(&window, &ChatWindow::highlighted, titleNotifier_.get(),
                         &TitleNotifier::announceChatHighlight);
        QObject::connect(&window, &ChatWindow::highlighted, playerWindow,
                         [](const QString& summary) { playerWindow->showChatHighlight(summary); });
        QObject::connect(&window, &ChatWindow::activated, playerWindow, [] { playerWindow->showChatHighlight({}); });
      },
      playerWindow->playerName);
}

// The windows a user opens now and then are made on the first request; the
// query window with the first private message too.
void AppWindows::connectWindowsOnDemand() {
  // Each request goes through an accessor: the first one makes the window and later ones only show
  // it again.
  QObject::connect(playerWindow, &PlayerWindow::chatRequested, playerWindow, [this] { present(&chat()); });
  QObject::connect(playerWindow, &PlayerWindow::linkRequested, playerWindow,
                   [this](const QByteArray& caption, const QByteArray& url) {
                     browser().showPage(QStringLiteral("Browser - ") + displayLine(caption), url);
                   });
  QObject::connect(playerWindow, &PlayerWindow::chatInBrowserRequested, playerWindow,
                   [this](const QByteArray& url) { browser().showPage(QStringLiteral("Browser - CHAT"), url); });
  QObject::connect(playerWindow, &PlayerWindow::aboutRequested, playerWindow, [this] { present(&about()); });
  QObject::connect(playerWindow, &PlayerWindow::optionsRequested, playerWindow, [this] { present(&options()); });
  QObject::connect(playerWindow, &PlayerWindow::tagDumpRequested, playerWindow,
                   [this](const QByteArray& tagDump) { streamInfo().showTagDump(tagDump); });
}

// Requires updateNotice to exist, so the constructor calls it right after make(updateNotice).
void AppWindows::connectUpdate() {
  // The ID made by the check's start is kept by the main window.
  playerWindow->updateId = updateNotice->updateId;
  QObject::connect(updateNotice, &UpdateNotice::updateValuesChanged, playerWindow,
                   [](const QByteArray& updateId, const QByteArray& updateLastVGot) {
                     playerWindow->updateId = updateId;
                     playerWindow->updateLastVGot = updateLastVGot;
                   });
  QObject::connect(updateNotice, &UpdateNotice::aboutRequested, updateNotice, [this] { present(&about()); });
}

// Creates the media controls and the title notifier and seeds the controls with the current volume
// bar position. Each stream tick then reaches both as one NowPlaying value.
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
  // Queued: the bus gets its answer at once, also while a stream connects
  // or Play asks for the connection type.
  const auto command = [controls](auto signal, auto slot) {
    // Every desktop command reaches the player later from the event loop, never inside the bus
    // call that emitted it.
    QObject::connect(controls, signal, playerWindow, slot, Qt::QueuedConnection);
  };
  command(&MediaControls::playRequested, &PlayerWindow::desktopPlay);
  command(&MediaControls::pauseRequested, &PlayerWindow::onPauseClicked);
  command(&MediaControls::stopRequested, &PlayerWindow::onStopClicked);
  command(&MediaControls::volumeRequested, &PlayerWindow::setVolume);
  command(&MediaControls::raiseRequested, &PlayerWindow::showPlayerWindow);
  command(&MediaControls::quitRequested, &PlayerWindow::onQuitTriggered);
}

// Made on the first request and filled with the stored titles at that moment; until then the tick
// handler writes only to the history.
TitleHistoryWindow& AppWindows::titleHistoryWindow() {
  if (!titleHistoryWindow_) {
    titleHistoryWindow_ = std::make_unique<TitleHistoryWindow>();
    titleHistoryWindow_->setTitles(titleHistory_->titles());
  }
  return *titleHistoryWindow_;
}

void AppWindows::connectTitleHistory() {
  titleHistory_ = std::make_unique<TitleHistory>(ProgramFolder::file(QStringLiteral("kvtitel.ini")));
  QObject::connect(playerWindow, &PlayerWindow::titleHistoryRequested, playerWindow,
                   [this] { present(&titleHistoryWindow()); });
  // Stopped ticks are skipped. The window, if it exists, is refilled from the whole list only when
  // add() returns true.
  QObject::connect(playerWindow, &PlayerWindow::streamTicked, playerWindow,
                   [this](int state, const QByteArray& title, const QByteArray&) {
                     // A history that cannot be written still lists the titles
                     // of this run; the player goes on either way.
                     if (state != CHANNEL_STOPPED &&
                         titleHistory_->add(displayLine(title), QDateTime::currentDateTimeUtc()) && titleHistoryWindow_)
                       titleHistoryWindow_->setTitles(titleHistory_->titles());
                   });
}

// If programEnding() is true once the main window exists, created_ holds only that window and no
// on-demand request is ever wired.
AppWindows::AppWindows() {
  make(playerWindow);
  connectMainWindow();
  if (programEnding()) return;
  connectDesktop();
  connectTitleHistory();
  make(linkUpdateWindow, playerWindow->updateUrl, playerWindow->updateAtStartup);
  connectLinkUpdate();
  make(streamTypeDialog);
  make(updateNotice, playerWindow->updateId, playerWindow->updateLastVGot);
  connectUpdate();
  connectWindowsOnDemand();
}

// The helper objects go first, while the windows they are connected to still exist. The windows,
// including those made on demand, are then deleted newest first, so the main window goes last.
// Clearing the pointers lets the null checks in the lambdas and elsewhere see that the windows are
// gone.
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

// The main window's class name always comes first; on-demand windows follow in the order in which
// the user first requested them.
QStringList AppWindows::createdWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
