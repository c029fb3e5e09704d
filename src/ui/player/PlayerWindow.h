// The main window: a borderless skinned face with the player's controls, its
// tray icon and menus. It owns the player state: the current stream, the
// stream URLs, the settings of kvconfig.ini and the texts of the tag poll.
#pragma once

#include "BannerMenu.h"
#include "FlatButton.h"
#include "PlayerControls.h"
#include "SkinPicture.h"
#include "StreamOpenTask.h"
#include "StreamReconnector.h"
#include "StreamTags.h"
#include "AudioApi.h"

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

class QAction;

struct LinkEntry {
  QByteArray Url;
  QByteArray Caption;
  QAction* MenuItem = nullptr;
};

class PlayerWindow : public QWidget {
  Q_OBJECT

 public:
  // Runs the main window's creation (FormCreate) with the settings of the
  // program folder; autoplay may start a stream before it returns.
  explicit PlayerWindow(QWidget* parent = nullptr);
  // Runs the shutdown (FormDestroy): writes the settings back.
  ~PlayerWindow() override;

  // Controls, at their design places.
  SkinPicture* i_skin;
  QLabel* l_time;
  QLabel* l_status;
  QLabel* l_progress;
  PaintBox* p_info;
  PaintBox* p_spec;
  VolumeBar* b_vol;
  FlatButton* b_play;
  FlatButton* b_pause;
  FlatButton* b_stop;
  FlatButton* b_cfg;
  FlatButton* b_info;
  FlatButton* b_dsl;
  FlatButton* b_isdn;
  FlatButton* b_chat;
  FlatButton* b_aktuelles;
  FlatButton* b_close;

  QTimer* tmrStreamTags;
  QTimer* tmrScrollText;
  QTimer* tmrSpectrum;

  QSystemTrayIcon* TrayIcon1;
  BannerMenu* BarPopupMenu1;
  QAction* Fensterzeigen1;
  QMenu* Streams1;
  QAction* DSLStream1;
  QAction* ISDNStream1;
  QMenu* Lautstrke1;
  QAction* N1001;
  QAction* N751;
  QAction* N501;
  QAction* N251;
  QAction* Stumm01;
  QAction* Chat1;
  QAction* TitleHistory1;
  QAction* m_play;
  QAction* m_stop;
  QAction* Optionen1;
  QAction* InfoAbout1;
  QAction* Beenden1;

  BannerMenu* p_aktuelles;
  QAction* m_akt_upd;

  // Player state.
  AudioHandle StreamHandle = 0;
  // Opens the stream the user started, off the user-interface thread.
  StreamOpenTask Opening;
  QByteArray OpeningUrl;
  // The address of StreamHandle's stream.
  QByteArray StreamUrl;
  // Starts the stream again when it drops ([Programm] Reconnect).
  StreamReconnector Reconnect;
  QByteArray DslUrl;
  QByteArray ModemUrl;
  int VisuMode = 2;
  int Stream_Auto_Play = -1;
  bool Zeige_Start = true;
  bool Volume_Maus = false;
  QByteArray Skin;
  int PlayKlick = -1;
  // [Radio]
  QByteArray RadioName;
  QByteArray RadioUrl;
  QByteArray PlayerName;
  QByteArray UpdateUrl;
  QByteArray ChatURL;
  bool UpdateAtStartup = false;
  // [Programm] kept for the update check.
  QByteArray UpdateID;
  QByteArray UpdateLastVGot;

  StreamTagPoll Tags;  // TagList, InfoText, BitrateText, TagDump
  QFont ScrollFont;
  QColor ScrollFontColor;
  QImage ScrollBackground;
  QList<float> PeakLevels;
  int ScrollOffset = 0;
  // InfoText as the scroller draws it, and the bytes it was decoded from.
  QString InfoTextShown;
  QByteArray InfoTextDecoded;
  // The last frames of the ticker and the spectrum; a null frame lets the
  // skin show through.
  QImage InfoFrame;
  QImage SpecFrame;
  QList<LinkEntry> LinkEntries;

  // Volume drag state.
  int DragStartX = 0;
  int DragStartVolume = 0;
  bool VolumeDragging = false;
  // Wheel turns smaller than a notch, kept until they add up to one.
  int WheelRest = 0;

  // Whether a system tray shows the icon; without one the close button
  // minimises, so the player can always be reached.
  bool HasTray;

  // Loaders.
  void ReadProgramSettings();
  // Applies skins/<name>/ of the program folder (empty: "standard").
  void LoadSkin(const QByteArray& name);
  void ReadStreamUrls();
  void LoadLinks();

  // Playback.
  // Starts opening url; the stream plays (or the failure is shown) when
  // the open has ended.
  void StartStream(const QByteArray& url);
  void b_playClick();
  // Play from the desktop: a paused station plays again (connected anew,
  // as Play does), whatever PlayKlick says; otherwise as Play.
  void DesktopPlay();
  // The answer to StreamTypeNeeded: the connection type the user chose.
  enum class StreamType { Dsl, Modem, NoConnection, Undecided };
  void StreamTypeChosen(StreamType type);
  void b_dslclick();
  void b_isdnClick();
  void b_pauseClick();
  void b_stopClick();
  void tmrStreamTagsTimer(QTimer* Sender);

  // Display.
  void tmrScrollTextTimer();
  void tmrSpectrumTimer();
  void p_specDblClick();
  void p_infoDblClick();

  // Volume.
  void b_volMouseDown(Qt::MouseButton Button, int X, int Y);
  void b_volMouseMove(int X, int Y);
  void b_volMouseUp(Qt::MouseButton Button);
  void m_vol_ch(QAction* Sender);
  // A wheel turn over the volume bar or the tray icon (angle in eighths of
  // a degree, 120 a notch): 5 percent a notch.
  void VolumeWheel(int angleDelta);
  void SetVolume(int volume);

  // A chat line named the user while the chat window was in the
  // background (summary: who and where); the tray icon carries a mark and
  // its hint says so until the chat is looked at (an empty summary).
  void ShowChatHighlight(const QString& summary);

  // Window commands.
  void TrayIcon1DblClick();
  void Fensterzeigen1Click();
  void b_closeClick();
  void Beenden1Click();
  void b_cfgClick();
  void b_infoClick();
  void Chat1Click();
  void b_aktuellesClick();
  void aktuellesclick(QAction* Sender);
  void m_akt_updClick();

  // Shows the window when start-up is over, unless the user wants it kept
  // in the tray ("Zeige_Start" off) and there is a tray to keep it in.
  void ShowAtStartUp();

  // Ends the program as "Beenden" does; quiet: a failed settings write at
  // exit is only printed (the session is going away, nobody can answer).
  void EndProgram(bool quiet);

 signals:
  // Play was pressed before the connection type is known; answered by
  // StreamTypeChosen before the signal returns.
  void StreamTypeNeeded();
  // The commands that open the other windows.
  void TagDumpRequested(const QByteArray& tagDump);
  void OptionsRequested();
  void AboutRequested();
  void ChatRequested();
  void TitleHistoryRequested();
  // The station's web chat, to be shown in the built-in browser.
  void ChatInBrowserRequested(const QByteArray& url);
  // A link of the "Aktuelles" menu, to be opened in the built-in browser.
  void LinkRequested(const QByteArray& Caption, const QByteArray& Url);
  void LinkUpdateRequested();
  // Every tag tick: the stream's state (as ChannelIsActive), its title
  // (StreamTitle) and its station's name, as the stream sent them.
  void StreamTicked(int state, const QByteArray& title, const QByteArray& station);
  // The volume bar moved (0..100).
  void VolumeChanged(int volume);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormHide();
  void CreateControls();
  void CreateMenus();
  QList<QWidget*> SkinControls() const;
  void WipeSpectrum();
  // Makes an opened stream the current one and plays it at the bar's volume.
  void PlayStream(AudioHandle handle);
  void StreamOpened(const OpenedStream& opened);
  // One step of the ticker: the next frame composed and shown.
  void ScrollStep();
  // Runs the display timers the window's state needs (see PlayerWindow.cpp).
  void ScheduleDisplay();
  void WriteSettings();

  bool ending_ = false;
  bool quietEnd_ = false;
  bool displayShown_ = false;
  // When the ticker's next step is due while the spectrum's ticks take its
  // steps, on scrollClock_ in milliseconds.
  QElapsedTimer scrollClock_;
  qint64 scrollDue_ = 0;
};
