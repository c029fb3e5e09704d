// The main window: a borderless skinned face with the player's controls, its
// tray icon and menus. It owns the player state: the current stream, the
// stream URLs, the settings of kvconfig.ini and the texts of the tag poll.
#pragma once

#include "AudioApi.h"
#include "BannerMenu.h"
#include "FlatButton.h"
#include "PlayerControls.h"
#include "SkinPicture.h"
#include "StreamOpenTask.h"
#include "StreamReconnector.h"
#include "StreamTags.h"

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

class OcclusionWatch;
class QAction;

struct LinkEntry {
  QByteArray url;
  QByteArray caption;
  QAction* menuItem = nullptr;
};

class PlayerWindow : public QWidget {
  Q_OBJECT

 public:
  // Runs the main window's creation (setUp) with the settings of the
  // program folder; autoplay may start a stream before it returns.
  explicit PlayerWindow(QWidget* parent = nullptr);
  // Runs the shutdown (shutDown): writes the settings back.
  ~PlayerWindow() override;

  // Controls, at their design places.
  SkinPicture* skinPicture;
  QLabel* timeLabel;
  QLabel* statusLabel;
  QLabel* progressLabel;
  PaintBox* tickerBox;
  PaintBox* spectrumBox;
  VolumeBar* volumeBar;
  FlatButton* playButton;
  FlatButton* pauseButton;
  FlatButton* stopButton;
  FlatButton* optionsButton;
  FlatButton* aboutButton;
  FlatButton* dslButton;
  FlatButton* modemButton;
  FlatButton* chatButton;
  FlatButton* newsButton;
  FlatButton* closeButton;

  QTimer* tagTimer;
  QTimer* tickerTimer;
  QTimer* spectrumTimer;

  QSystemTrayIcon* trayIcon;
  BannerMenu* popupMenu;
  QAction* showWindowAction;
  QMenu* streamsMenu;
  QAction* dslStreamAction;
  QAction* modemStreamAction;
  QMenu* volumeMenu;
  QAction* volume100Action;
  QAction* volume75Action;
  QAction* volume50Action;
  QAction* volume25Action;
  QAction* muteAction;
  QAction* chatAction;
  QAction* titleHistoryAction;
  QAction* playAction;
  QAction* stopAction;
  QAction* optionsAction;
  QAction* aboutAction;
  QAction* quitAction;

  BannerMenu* newsMenu;
  QAction* updateLinksAction;

  // Player state.
  AudioHandle streamHandle = 0;
  // Opens the stream the user started, off the user-interface thread.
  StreamOpenTask opening;
  QByteArray openingUrl;
  // The address of streamHandle's stream.
  QByteArray streamUrl;
  // Starts the stream again when it drops ([Programm] Reconnect).
  StreamReconnector reconnect;
  QByteArray dslUrl;
  QByteArray modemUrl;
  int visuMode = 2;
  int streamAutoPlay = -1;
  bool showAtStart = true;
  bool volumeByMouse = false;
  QByteArray skin;
  int playChoice = -1;
  // [Radio]
  QByteArray radioName;
  QByteArray radioUrl;
  QByteArray playerName;
  QByteArray updateUrl;
  QByteArray chatUrl;
  bool updateAtStartup = false;
  // [Programm] kept for the update check.
  QByteArray updateId;
  QByteArray updateLastVGot;

  StreamTagPoll tags;  // tagList, infoText, bitrateText, tagDump
  QFont scrollFont;
  QColor scrollFontColor;
  QImage scrollBackground;
  QList<float> peakLevels;
  int scrollOffset = 0;
  // infoText as the scroller draws it, and the bytes it was decoded from.
  QString infoTextShown;
  QByteArray infoTextDecoded;
  // The last frames of the ticker and the spectrum; a null frame lets the
  // skin show through.
  QImage infoFrame;
  QImage infoFrameSpare_;  // the frame before, written over by the next
  QImage specFrame;
  QList<LinkEntry> linkEntries;

  // Volume drag state.
  int dragStartX = 0;
  int dragStartVolume = 0;
  bool volumeDragging = false;
  // Wheel turns smaller than a notch, kept until they add up to one.
  int wheelRest = 0;

  // Whether a system tray shows the icon; without one the close button
  // minimises, so the player can always be reached.
  bool hasTray;

  // Loaders.
  void readProgramSettings();
  // Applies skins/<name>/ of the program folder (empty: "standard").
  void loadSkin(const QByteArray& name);
  void readStreamUrls();
  void loadLinks();

  // Playback.
  // Starts opening url; the stream plays (or the failure is shown) when
  // the open has ended.
  void startStream(const QByteArray& url);
  void onPlayClicked();
  // Play from the desktop: a paused station plays again (connected anew,
  // as Play does), whatever playChoice says; otherwise as Play.
  void desktopPlay();
  // The answer to streamTypeNeeded: the connection type the user chose.
  enum class StreamType { Dsl, Modem, NoConnection, Undecided };
  void streamTypeChosen(StreamType type);
  void onDslClicked();
  void onModemClicked();
  void onPauseClicked();
  void onStopClicked();
  void onTagTick(QTimer* sender);

  // Display.
  void onTickerTick();
  void onSpectrumTick();
  void onSpectrumDoubleClicked();
  void onTickerDoubleClicked();

  // Volume.
  void onVolumePressed(Qt::MouseButton button, int x, int y);
  void onVolumeDragged(int x, int y);
  void onVolumeReleased(Qt::MouseButton button);
  void onVolumeActionTriggered(QAction* sender);
  // A wheel turn over the volume bar or the tray icon (angle in eighths of
  // a degree, 120 a notch): 5 percent a notch.
  void volumeWheel(int angleDelta);
  void setVolume(int volume);

  // A chat line named the user while the chat window was in the
  // background (summary: who and where); the tray icon carries a mark and
  // its hint says so until the chat is looked at (an empty summary).
  void showChatHighlight(const QString& summary);

  // Window commands.
  void onTrayIconDoubleClicked();
  void showPlayerWindow();
  void onCloseClicked();
  void onQuitTriggered();
  void onOptionsClicked();
  void onAboutClicked();
  void onChatTriggered();
  void onNewsClicked();
  void onNewsLinkTriggered(QAction* sender);
  void onUpdateLinksTriggered();

  // Shows the window when start-up is over, unless the user wants it kept
  // in the tray ("zeigeStart" off) and there is a tray to keep it in.
  void showAtStartUp();

  // Ends the program as "Beenden" does; quiet: a failed settings write at
  // exit is only printed (the session is going away, nobody can answer).
  void endProgram(bool quiet);

 signals:
  // Play was pressed before the connection type is known; answered by
  // streamTypeChosen before the signal returns.
  void streamTypeNeeded();
  // The commands that open the other windows.
  void tagDumpRequested(const QByteArray& tagDump);
  void optionsRequested();
  void aboutRequested();
  void chatRequested();
  void titleHistoryRequested();
  // The station's web chat, to be shown in the built-in browser.
  void chatInBrowserRequested(const QByteArray& url);
  // A link of the "Aktuelles" menu, to be opened in the built-in browser.
  void linkRequested(const QByteArray& caption, const QByteArray& url);
  void linkUpdateRequested();
  // Every tag tick: the stream's state (as channelIsActive), its title
  // (StreamTitle) and its station's name, as the stream sent them.
  void streamTicked(int state, const QByteArray& title, const QByteArray& station);
  // The volume bar moved (0..100).
  void volumeChanged(int volume);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUp();
  void shutDown();
  void onShown();
  void onHidden();
  void createControls();
  void createMenus();
  QList<QWidget*> skinControls() const;
  void wipeSpectrum();
  // Makes an opened stream the current one and plays it at the bar's volume.
  void playStream(AudioHandle handle);
  void streamOpened(const OpenedStream& opened);
  // One step of the ticker: the next frame composed; returns what changed
  // on it, for the caller to show.
  QRect scrollStep();
  // Runs the display timers the window's state needs (see PlayerWindow.cpp).
  void scheduleDisplay();
  void writeSettings();

  bool ending_ = false;
  bool quietEnd_ = false;
  bool displayShown_ = false;
  OcclusionWatch* occlusion_ = nullptr;
  // When the ticker's next step is due while the spectrum's ticks take its
  // steps, on scrollClock_ in milliseconds.
  QElapsedTimer scrollClock_;
  qint64 scrollDue_ = 0;
};
