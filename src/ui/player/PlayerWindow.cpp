/*
 * Runs the skinned, frameless main window of the player. It builds its controls from the design
 * layout, reads the settings, opens the audio output and plays streams through the opening and
 * reconnect tasks. A 300 ms tag timer polls the stream, updates labels and buttons, and calls
 * scheduleDisplay. That call picks the 15 ms spectrum timer, which also steps the ticker, or the
 * 40 ms ticker timer, or neither while the window cannot be seen. Frames reach the screen through
 * showFrames. Work for other windows goes out as signals, and closing only hides the window unless
 * endProgram ran first.
 */
#include "PlayerWindow.h"

#include "AudioErrors.h"
#include "Config.h"
#include "DesignLayout.h"
#include "DisplayText.h"
#include "MessageBox.h"
#include "OcclusionWatch.h"
#include "ProgramFolder.h"
#include "Scroller.h"
#include "Skin.h"
#include "TimerHold.h"
#include "Version.h"
#include "VisuDrawing.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QWheelEvent>
#include <utility>

// The player's resources live in a static library: registered by hand.
static void initPlayerResources() { Q_INIT_RESOURCE(player); }

namespace {

// The tray icon resource, also the base picture that markedIcon draws its dot on.
const QString kTrayIcon = QStringLiteral(":/davozazu.png");

// Set as the application name in setUp and used as the title of the player's message boxes.
const QString kTitle = QStringLiteral("daVozazu " DAVOZAZU_VERSION);

// The current stream as the tag poll reads it.
class AudioTagSource : public TagSource {
 public:
  // Every call forwards to the audio library for the one handle given here; onTagTick makes a new
  // source on each tick, so it names the current streamHandle.
  explicit AudioTagSource(AudioHandle handle) : handle_(handle) {}
  const char* icyTags() override { return streamTags(handle_, TAGS_ICY); }
  const char* httpTags() override { return streamTags(handle_, TAGS_HTTP); }
  const char* metaTags() override { return streamTags(handle_, TAGS_META); }
  int isActive() override { return channelIsActive(handle_); }
  uint32_t bytesRead() override { return streamBytesRead(handle_, 0); }
  float bytesToSeconds(uint64_t bytes) override { return channelBytesToSeconds(handle_, bytes); }

 private:
  AudioHandle handle_;
};

// A control placed and hinted as the design says; the hint names it for
// screen readers where it has no caption of its own.
template <class Control>
Control* makeControl(QWidget* parent, const char* name) {
  const DesignControl& design = designControl(name);
  auto* control = new Control(parent);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(design.geometry);
  // A hint whose first character is the terminator sets neither tooltip nor accessible name, so
  // the control keeps Qt's defaults.
  if (*design.hint) {
    control->setToolTip(design.hintText());
    control->setAccessibleName(design.hintText());
  }
  return control;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
  auto* label = makeControl<QLabel>(parent, name);
  const DesignLabel& design = *designControl(name).label;
  label->setTextFormat(Qt::PlainText);
  // The design decides the horizontal alignment only; labels are always centred vertically.
  label->setAlignment(design.alignment | Qt::AlignVCenter);
  label->setFont(design.font());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colorFromNumber(design.color));
  label->setPalette(palette);
  // A label is named by its text; the hint describes it.
  label->setAccessibleName(QString());
  label->setAccessibleDescription(label->toolTip());
  return label;
}

void setCaption(QLabel* label, const QByteArray& text) { label->setText(displayText(text)); }

}  // namespace

// hasTray is read once here. createControls and createMenus must run before setUp, which uses the
// volume bar, updateLinksAction, popupMenu, the tray icon and the timers.
PlayerWindow::PlayerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), hasTray(QSystemTrayIcon::isSystemTrayAvailable()) {
  initPlayerResources();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("davozazu"));
  resize(kDesignClientSize);
  centreOnScreen(this);
  createControls();
  createMenus();
  setUp();
}

// Ending through the destructor still frees the stream, stops the output and writes the settings.
PlayerWindow::~PlayerWindow() { shutDown(); }

void PlayerWindow::createControls() {
  skinPicture = new SkinPicture(this);
  skinPicture->setObjectName(QStringLiteral("i_skin"));
  skinPicture->setAccessibleName(QStringLiteral("Skin"));
  skinPicture->setGeometry(designControl("i_skin").geometry);
  skinPicture->setPicture(SkinPicture::designPicture());

  timeLabel = makeLabel(this, "l_time");
  timeLabel->setText(QStringLiteral("00:00:00"));
  statusLabel = makeLabel(this, "l_status");
  progressLabel = makeLabel(this, "l_progress");

  // The boxes paint every pixel themselves (their frame, or the skin under
  // them), so the skin beneath is not painted again for every frame.
  const auto frameBox = [this](const char* name, const QImage* frame, void (PlayerWindow::*dblClick)()) {
    auto* box = makeControl<PaintBox>(this, name);
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    // A null frame (before the first frame, after wipeSpectrum or after loadSkin) is replaced by
    // the skin piece under the box, so the opaque box still covers every pixel it owns.
    box->onPaint = [this, box, frame](QPainter& painter) {
      if (frame->isNull())
        skinPicture->drawPiece(painter, box->geometry());
      else
        painter.drawImage(0, 0, *frame);
    };
    // The double-click member is called through its pointer, so both boxes share one lambda shape.
    box->onDblClick = [this, dblClick] { (this->*dblClick)(); };
    return box;
  };
  tickerBox = frameBox("p_info", &infoFrame, &PlayerWindow::onTickerDoubleClicked);
  spectrumBox = frameBox("p_spec", &specFrame, &PlayerWindow::onSpectrumDoubleClicked);

  volumeBar = makeControl<VolumeBar>(this, "b_vol");
  volumeBar->onMouseDown = [this](Qt::MouseButton button, int x, int y) { onVolumePressed(button, x, y); };
  volumeBar->onMouseMove = [this](int x, int y) { onVolumeDragged(x, y); };
  volumeBar->onMouseUp = [this](Qt::MouseButton button) { onVolumeReleased(button); };
  volumeBar->onMouseWheel = [this](int angleDelta) { volumeWheel(angleDelta); };

  const auto button = [this](const char* name, void (PlayerWindow::*click)()) {
    auto* b = makeControl<FlatButton>(this, name);
    connect(b, &QAbstractButton::clicked, this, click);
    return b;
  };
  playButton = button("b_play", &PlayerWindow::onPlayClicked);
  pauseButton = button("b_pause", &PlayerWindow::onPauseClicked);
  // Pause and stop start disabled; onTagTick enables them once a stream plays, and startStream
  // enables stop as soon as an open begins.
  pauseButton->setEnabled(false);
  stopButton = button("b_stop", &PlayerWindow::onStopClicked);
  stopButton->setEnabled(false);
  optionsButton = button("b_cfg", &PlayerWindow::onOptionsClicked);
  aboutButton = button("b_info", &PlayerWindow::onAboutClicked);
  dslButton = button("b_dsl", &PlayerWindow::onDslClicked);
  modemButton = button("b_isdn", &PlayerWindow::onModemClicked);
  chatButton = button("b_chat", &PlayerWindow::onChatTriggered);
  newsButton = button("b_aktuelles", &PlayerWindow::onNewsClicked);
  closeButton = button("b_close", &PlayerWindow::onCloseClicked);

  const auto timer = [this](const char* name, int interval) {
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
  };
  tagTimer = timer("tmrStreamTags", 300);
  // The tag timer passes itself to onTagTick, which holds it with TimerHold for the length of the
  // tick.
  connect(tagTimer, &QTimer::timeout, this, [this] { onTagTick(tagTimer); });
  tickerTimer = timer("tmrScrollText", 40);
  connect(tickerTimer, &QTimer::timeout, this, &PlayerWindow::onTickerTick);
  spectrumTimer = timer("tmrSpectrum", 15);
  connect(spectrumTimer, &QTimer::timeout, this, &PlayerWindow::onSpectrumTick);
  occlusion_ = new OcclusionWatch(this);
  // Being covered or uncovered changes which display timer, if any, should run.
  connect(occlusion_, &OcclusionWatch::occludedChanged, this, &PlayerWindow::scheduleDisplay);
}

void PlayerWindow::createMenus() {
  popupMenu = new BannerMenu(this);
  popupMenu->setObjectName(QStringLiteral("BarPopupMenu1"));
  const auto item = [this](QMenu* menu, const char* name, const QString& caption, void (PlayerWindow::*click)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (click) connect(action, &QAction::triggered, this, click);
    return action;
  };
  showWindowAction =
      item(popupMenu, "Fensterzeigen1", QStringLiteral("Fenster anzeigen..."), &PlayerWindow::showPlayerWindow);
  // The default action is what the menu highlights as the main entry; a tray activation reaches
  // showPlayerWindow through onTrayIconDoubleClicked.
  popupMenu->setDefaultAction(showWindowAction);
  popupMenu->addSeparator();
  streamsMenu = popupMenu->addMenu(QStringLiteral("Streams"));
  streamsMenu->setObjectName(QStringLiteral("Streams1"));
  dslStreamAction = item(streamsMenu, "DSLStream1", QStringLiteral("DSL-Stream"), &PlayerWindow::onDslClicked);
  modemStreamAction = item(streamsMenu, "ISDNStream1", QStringLiteral("ISDN-Stream"), &PlayerWindow::onModemClicked);
  volumeMenu = popupMenu->addMenu(QStringLiteral("Lautstärke"));
  volumeMenu->setObjectName(QStringLiteral("Lautstrke1"));
  // Each volume item carries its percentage as data, which onVolumeActionTriggered reads back, so
  // "Stumm" sets 0.
  const auto volume = [&](const char* name, const QString& caption, int tag) {
    QAction* action = item(volumeMenu, name, caption, nullptr);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, action] { onVolumeActionTriggered(action); });
    return action;
  };
  volume100Action = volume("N1001", QStringLiteral("100 %"), 100);
  volume75Action = volume("N751", QStringLiteral("75 %"), 75);
  volume50Action = volume("N501", QStringLiteral("50 %"), 50);
  volume25Action = volume("N251", QStringLiteral("25 %"), 25);
  muteAction = volume("Stumm01", QStringLiteral("Stumm ( 0 % )"), 0);
  popupMenu->addSeparator();
  chatAction = item(popupMenu, "Chat1", QStringLiteral("Chat"), &PlayerWindow::onChatTriggered);
  // This item has no handler of its own; it only forwards to the titleHistoryRequested signal.
  titleHistoryAction = item(popupMenu, "Titelverlauf1", QStringLiteral("Titelverlauf..."), nullptr);
  connect(titleHistoryAction, &QAction::triggered, this, &PlayerWindow::titleHistoryRequested);
  popupMenu->addSeparator();
  playAction = item(popupMenu, "m_play", QStringLiteral("Play"), &PlayerWindow::onPlayClicked);
  stopAction = item(popupMenu, "m_stop", QStringLiteral("Stopp"), &PlayerWindow::onStopClicked);
  popupMenu->addSeparator();
  optionsAction = item(popupMenu, "Optionen1", QStringLiteral("Optionen"), &PlayerWindow::onOptionsClicked);
  aboutAction = item(popupMenu, "InfoAbout1", QStringLiteral("Info / About"), &PlayerWindow::onAboutClicked);
  quitAction = item(popupMenu, "Beenden1", QStringLiteral("Beenden"), &PlayerWindow::onQuitTriggered);

  trayIcon = new QSystemTrayIcon(QIcon(kTrayIcon), this);
  trayIcon->setObjectName(QStringLiteral("TrayIcon1"));
  trayIcon->setContextMenu(popupMenu);
  // An XEmbed tray hands wheel turns over the icon to the icon object.
  trayIcon->installEventFilter(this);
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // StatusNotifierItem trays report a click, never a double click.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) onTrayIconDoubleClicked();
  });

  // Only the update item is added here; loadLinks appends a separator and an item per link below
  // it.
  newsMenu = new BannerMenu(this);
  newsMenu->setObjectName(QStringLiteral("p_aktuelles"));
  newsMenu->setBannerText(QStringLiteral("aktuelles"));
  updateLinksAction = newsMenu->addAction(QStringLiteral("Links updaten..."));
  updateLinksAction->setObjectName(QStringLiteral("m_akt_upd"));
  connect(updateLinksAction, &QAction::triggered, this, &PlayerWindow::onUpdateLinksTriggered);
}

void PlayerWindow::setUp() {
  // Connected first, so a reconnected or opened stream reaches playStream at any later point.
  connect(&reconnect, &StreamReconnector::reconnected, this, &PlayerWindow::playStream);
  connect(&opening, &StreamOpenTask::finished, this, &PlayerWindow::streamOpened);
  QCoreApplication::setApplicationName(kTitle);
  {
    // The settings object lives only in this block, before readProgramSettings and readStreamUrls
    // open their own.
    const ProgramSettings config(ProgramFolder::path());
    volumeBar->setPosition(config.volume());
    visuMode = config.visu();
    // The centred position from the constructor is the default when no place is stored.
    QPoint place(config.plX(x()), config.plY(y()));
    if (const QScreen* screen = QApplication::primaryScreen()) {
      const QSize screenSize = screen->geometry().size();
      // Example: on a 1920-pixel-wide screen a stored x of 2500 becomes 1920 minus the window
      // width; a too-large y is pulled up a further 30 pixels.
      if (screenSize.width() < place.x()) place.setX(screenSize.width() - width());
      if (screenSize.height() < place.y()) place.setY(screenSize.height() - height() - 30);
    }
    move(place);
    streamAutoPlay = config.streamAutoPlay();
    radioName = config.radioName();
    radioUrl = config.radioUrl();
    playerName = config.playerName();
    updateUrl = config.updateUrl();
    chatUrl = config.chatUrl();
    updateId = config.updateId();
    updateLastVGot = config.updateLastVGot();
    updateAtStartup = config.updateAtStartup();
    // Without an update URL the "Links updaten..." item cannot be chosen.
    updateLinksAction->setEnabled(!updateUrl.isEmpty());
  }
  scrollFont = defaultScrollFont();
  // The default colour is set before readProgramSettings, whose loadSkin gives it to the skin
  // loader as the starting value and takes back the skin's own.
  scrollFontColor = kDefaultScrollColor;
  readProgramSettings();
  readStreamUrls();
  showChatHighlight({});
  popupMenu->setBannerText(displayText(radioName));
  setCaption(progressLabel, shortUrl(radioUrl));
  tags.playerName = playerName;
  tags.homepage = radioUrl;
  tags.infoText = "-";
  scrollOffset = 0;
  // The family is replaced after the defaults, whatever defaultScrollFont chose.
  scrollFont.setFamily(QStringLiteral("Courier New"));

  // A failed init is reported but not fatal: audioStart and the timers still run, and the window
  // stays usable.
  if (!audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0)) {
    const QByteArray error = audioErrorMessage(audioLastError());
    // Whoever started the player from a terminal learns how to run it on a
    // machine without sound.
    qWarning("daVozazu: no sound output could be opened (%s); to run without sound, start it with "
             "SDL_AUDIODRIVER=dummy",
             error.constData());
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), QString::fromLatin1(error));
  }
  audioStart();
  // One tick at once fills the labels before the timer's first timeout 300 ms later.
  onTagTick(tagTimer);
  statusLabel->setText(QStringLiteral("bereit"));
  linkEntries.clear();
  // loadLinks may clear both stream URLs, in which case the autoplay below only reports that no
  // URLs are available.
  loadLinks();
  tags.bitrateText.clear();
  tagTimer->start();
  trayIcon->show();
  if (showAtStart) show();
  // A window that stays in the tray draws nothing.
  if (!isVisible()) onHidden();
  // A program told to end while starting plays nothing.
  if (programEnding()) return;
  // 0 plays the DSL URL, 1 the modem URL; any other value starts nothing.
  if (streamAutoPlay == 0)
    startStream(dslUrl);
  else if (streamAutoPlay == 1)
    startStream(modemUrl);
}

void PlayerWindow::shutDown() {
  reconnect.cancel();
  opening.cancel();
  // Menu items of the links are deleted by hand, since newsMenu outlives this call.
  for (const LinkEntry& entry : std::as_const(linkEntries)) delete entry.menuItem;
  linkEntries.clear();
  // Playing or not, the stream and the output are released here, so that
  // no audio thread outlives the window.
  if (streamHandle) streamFree(streamHandle);
  streamHandle = 0;
  // The output is stopped only after the stream on it has been freed.
  audioStop();
  scrollBackground = QImage();
  clearMask();
  writeSettings();
  peakLevels.clear();
  tags.infoText.clear();
  tags.bitrateText.clear();
}

// Setters run in order and the chain stops at the first that fails, so later values are not
// written; the error comes from the same config object.
void PlayerWindow::writeSettings() {
  ProgramSettings config(ProgramFolder::path());
  const bool written = config.setVolume(volumeBar->position()) && config.setVisu(visuMode) &&
                       config.setPlayerPosition(x(), y()) && config.setPlayChoice(playChoice) &&
                       config.setUpdateId(updateId) && config.setUpdateLastVGot(updateLastVGot);
  if (written) return;
  const QString text = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\n\n%1\n%2")
                           .arg(QDir::toNativeSeparators(config.path()), config.errorString());
  qWarning("%s", qPrintable(text));
  // With no parent the box does not depend on the closing window; endProgram(true) makes the
  // failure a log line only.
  if (!quietEnd_) showMessageBox(nullptr, QMessageBox::Warning, kTitle, text);
}

void PlayerWindow::readProgramSettings() {
  const ProgramSettings config(ProgramFolder::path());
  showAtStart = config.showAtStart();
  volumeByMouse = config.volumeByMouse();
  skin = config.skin();
  playChoice = config.playChoice();
  reconnect.setEnabled(config.reconnect());
  // The skin is loaded with the name just read, so options saved with a new skin take effect here.
  loadSkin(skin);
}

// loadSkin pairs the skin's controls with this list by index, so its order is the order of
// face.controls.
QList<QWidget*> PlayerWindow::skinControls() const {
  return {skinPicture, timeLabel,   statusLabel, progressLabel, tickerBox,     spectrumBox,
          volumeBar,   playButton,  pauseButton, stopButton,    optionsButton, aboutButton,
          dslButton,   modemButton, chatButton,  newsButton,    closeButton};
}

// The window's current picture, font colour, mask and control places are the defaults that the
// skin loader may overwrite.
void PlayerWindow::loadSkin(const QByteArray& name) {
  SkinFace face;
  face.picture = skinPicture->picture();
  face.scrollFontColor = scrollFontColor;
  face.region = mask();
  const QList<QWidget*> controls = skinControls();
  for (QWidget* control : controls) {
    SkinControl c{control->objectName().toLatin1(), control->geometry(), {}};
    if (const auto* label = qobject_cast<QLabel*>(control))
      c.font = SkinFont{label->font(), label->palette().color(QPalette::WindowText)};
    face.controls.append(c);
  }

  const SkinLoadResult result = ::loadSkin(face, ProgramFolder::file(QStringLiteral("skins")), displayText(name));
  // Problems in a skin are only logged; whatever loaded is applied.
  for (const QString& problem : result.problems) qWarning("Skin: %s", qPrintable(problem));

  skinPicture->setPicture(face.picture);
  resize(face.clientSize());
  // Entry i of face.controls was built from controls[i] in the loop above, so the index matches.
  for (qsizetype i = 0; i < controls.size(); ++i) {
    const SkinControl& c = face.controls[i];
    controls[i]->setGeometry(c.geometry);
    if (auto* label = qobject_cast<QLabel*>(controls[i])) {
      // The font was filled in the first loop for every label, so the optional always holds a
      // value here.
      label->setFont(c.font->font);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, c.font->color);
      label->setPalette(palette);
    }
  }
  // An empty region leaves the current mask in place.
  if (!face.region.isEmpty()) setMask(face.region);
  scrollFontColor = face.scrollFontColor;
  scrollBackground = face.scrollBackground;
  peakLevels = face.peakLevels;
  // Both ticker buffers are dropped because the skin may resize the box; the next scrollStep
  // builds a frame of the new size.
  infoFrame = QImage();
  infoFrameSpare_ = QImage();
  wipeSpectrum();
}

void PlayerWindow::readStreamUrls() {
  const StationUrls urls(ProgramFolder::path());
  dslUrl = urls.dsl();
  modemUrl = urls.modem();
}

// The old link items are removed first, so reloading never doubles the menu.
void PlayerWindow::loadLinks() {
  for (const LinkEntry& entry : std::as_const(linkEntries)) delete entry.menuItem;
  linkEntries.clear();
  const StationUrls urls(ProgramFolder::path());
  // Without any section both stream URLs are cleared, so Play and the stream buttons report that
  // no URLs are available.
  if (urls.sectionNames().isEmpty()) {
    showMessageBox(this, QMessageBox::Critical, kTitle,
                   QStringLiteral("URLs konnten wegen eines Fehlers in der Update-Datei nicht \n"
                                  "geupdated werden!!\n"
                                  "Daher sind jetzt keine \"Aktuelles\"-Links und Stream-URLs \n"
                                  "verfügbar.\n"
                                  "Aus diesem Grund werden die Funktionen des Player \n"
                                  "eingeschränkt, bis eine fehlerfreie Update-Datei verfügbar ist!\n"
                                  "\n"
                                  "|| Melden Sie diesen Fehler am besten sofort ihrem Internet-Radio!!"));
    dslUrl.clear();
    modemUrl.clear();
    return;
  }
  for (const LinkSection& link : urls.links()) {
    LinkEntry separator;
    // Separators take the even indexes of linkEntries, so the links take the odd ones.
    separator.menuItem = newsMenu->addSeparator();
    linkEntries.append(separator);
    LinkEntry entry;
    entry.url = link.url;
    entry.caption = link.caption;
    // "&" in a section name is text, not a shortcut mark.
    entry.menuItem = newsMenu->addAction(displayText(link.caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    // The index of this entry once appended: the first link sits at 1 after its separator at 0,
    // the second at 3.
    entry.menuItem->setData(int(linkEntries.size()));  // tag 2n+1
    connect(entry.menuItem, &QAction::triggered, this, [this, item = entry.menuItem] { onNewsLinkTriggered(item); });
    linkEntries.append(entry);
  }
}

void PlayerWindow::startStream(const QByteArray& url) {
  // An empty URL, such as one cleared by loadLinks, stops here with a message and leaves any
  // current stream playing.
  if (url.isEmpty()) {
    showMessageBox(this, QMessageBox::Information, kTitle, QStringLiteral("Keine Stream URLs verfügbar!"));
    return;
  }
  reconnect.cancel();
  // The playing stream is freed before the open starts, so two streams never play at once.
  if (streamHandle) streamFree(streamHandle);
  streamHandle = 0;
  statusLabel->setText(QStringLiteral("Verbinde..."));
  // Stop gives up the open, also the first one.
  stopButton->setEnabled(true);
  // Kept until the open finishes; streamOpened makes it streamUrl only when a handle came back.
  openingUrl = url;
  opening.start(url);
}

void PlayerWindow::streamOpened(const OpenedStream& opened) {
  if (opened.handle) {
    playStream(opened.handle);
    streamUrl = openingUrl;
    // Only a stream that opened is watched for reconnecting; a failed open shows the library's
    // error text plus any detail.
    reconnect.watch(streamUrl);
    return;
  }
  QString text = QStringLiteral("Stream kann nicht abgespielt werden!\n\n"
                                "|| Es ist möglich, dass zur Zeit kein Programm gesendet wird,\n"
                                "|| oder dass ihr PC keine Verbindung zum Radio-Server aufbauen kann.\n"
                                "|| ") +
                 QString::fromLatin1(audioErrorText(opened.error));
  if (!opened.detail.isEmpty()) text += QStringLiteral("\n|| ") + opened.detail;
  showMessageBox(this, QMessageBox::Information, kTitle, text);
}

// Used both for a fresh open and for a handle the reconnector hands over, so any previous stream
// is freed first.
void PlayerWindow::playStream(AudioHandle handle) {
  if (streamHandle) streamFree(streamHandle);
  streamHandle = handle;
  // The volume goes first, so that not a moment of the new stream is heard
  // louder than the bar says.
  channelSetVolume(streamHandle, 0, volumeBar->position(), 0);
  streamPlay(streamHandle, true, 0);
  // A loaded stream may call for the spectrum timer instead of the ticker's.
  scheduleDisplay();
}

void PlayerWindow::onPlayClicked() {
  // A handler that calls streamTypeChosen before this emit returns sets playChoice in time for the
  // checks below; otherwise nothing starts.
  if (playChoice == -1) emit streamTypeNeeded();
  if (playChoice == 0)
    startStream(dslUrl);
  else if (playChoice == 1)
    startStream(modemUrl);
}

void PlayerWindow::desktopPlay() {
  // A paused stream is opened again from streamUrl rather than resumed; anything else goes the way
  // of Play.
  if (streamHandle && channelIsActive(streamHandle) == CHANNEL_PAUSED)
    startStream(streamUrl);
  else
    onPlayClicked();
}

void PlayerWindow::streamTypeChosen(StreamType type) {
  switch (type) {
    case StreamType::Dsl: playChoice = 0; break;
    case StreamType::Modem: playChoice = 1; break;
    case StreamType::NoConnection:
      showMessageBox(this, QMessageBox::Information, kTitle,
                     QStringLiteral("Wenn Sie keine Internet-Verbindung benutzen, können sie \n"
                                    "logischerweise leider auch kein Internet-Radio hören.\n"
                                    "Erkundigen Sie sich bei Ihrem örtlichen \n"
                                    "Internet-Service-Provider nach einem Internetzugang, der Ihren \n"
                                    "Wünschen entspricht und nicht allzuviel kostet und es sollte \n"
                                    "mindestens ISDN sein."));
      break;
    // Undecided keeps the current choice, and so does NoConnection after its message.
    case StreamType::Undecided: break;
  }
}

void PlayerWindow::onDslClicked() { startStream(dslUrl); }

void PlayerWindow::onModemClicked() { startStream(modemUrl); }

void PlayerWindow::onPauseClicked() {
  // A pause is silence the user asked for: a dropped stream stays down,
  // and one being opened is not started.
  reconnect.cancel();
  opening.cancel();
  channelPause(streamHandle);
  statusLabel->setText(QStringLiteral("pausiert"));
}

void PlayerWindow::onStopClicked() {
  reconnect.cancel();
  // The pending open is cancelled too, so Stop also ends the first connect that startStream began.
  opening.cancel();
  channelStop(streamHandle);
  statusLabel->setText(QStringLiteral("gestoppt"));
  // Once the channel reports stopped, the cleared spectrum and rescheduling hand the display back
  // to the ticker's own timer.
  wipeSpectrum();
  scheduleDisplay();
}

void PlayerWindow::onTagTick(QTimer* sender) {
  const TimerHold hold(sender);
  AudioTagSource source(streamHandle);
  // The visu mode goes into the tick, so a mode change calls this at once to show its effect.
  const TagTick tick = tags.tick(source, visuMode);
  if (tick.playing) {
    setCaption(timeLabel, tick.elapsed);
    // While playing, the progress label is set only when its shown text differs.
    if (progressLabel->text() != displayText(tick.progress)) setCaption(progressLabel, tick.progress);
    pauseButton->setEnabled(true);
    stopButton->setEnabled(true);
    playAction->setEnabled(true);
    stopAction->setEnabled(true);
  } else {
    setCaption(progressLabel, tick.progress);
    // The reconnector hears of a stopped stream on every idle tick, every 300 ms.
    reconnect.streamEnded();
  }
  // While an open or reconnect runs, "Verbinde..." replaces the status from the tags.
  if (reconnect.trying() || opening.running())
    statusLabel->setText(QStringLiteral("Verbinde..."));
  else
    setCaption(statusLabel, tick.status);
  // Whichever way a stream started or ended, the display follows here.
  scheduleDisplay();
  const auto tag = [this](const char* name) { return findTag(name, tags.tagList).value; };
  // Audiocast streams name the station in x-audiocast-name, the others in icy-name.
  emit streamTicked(source.isActive(), tag("StreamTitle"), tag(tags.isAudiocast ? "x-audiocast-name" : "icy-name"));
}

void PlayerWindow::onTickerTick() {
  const QRect changed = scrollStep();
  showFrames({{tickerBox, &infoFrame, changed}});
}

// infoFrame always holds the frame on screen; the new frame is built into the spare buffer,
// compared with infoFrame, and the two then swap.
QRect PlayerWindow::scrollStep() {
  // The info text is decoded when it changes, not for every frame.
  if (tags.infoText != infoTextDecoded) {
    infoTextDecoded = tags.infoText;
    infoTextShown = displayLine(infoTextDecoded);
  }
  QImage next = composeScrollFrame(scrollBackground, infoTextShown, scrollFont, scrollFontColor,
                                   channelIsActive(streamHandle) != CHANNEL_STOPPED, scrollOffset,
                                   std::move(infoFrameSpare_));
  // Rows and columns the text does not reach stay as they are on screen.
  const QRect changed = changedArea(infoFrame, next);
  infoFrameSpare_ = std::exchange(infoFrame, std::move(next));
  return changed;
}

void PlayerWindow::onSpectrumTick() {
  // The ticker's step due before the next spectrum tick is taken now: one
  // wake-up and one repaint serve both boxes, and the step comes less than
  // a tick early, while the ticker keeps its pace. After a stall it goes on
  // from now instead of catching up.
  const qint64 now = scrollClock_.elapsed();
  QRect tickerChanged;
  // Example: the clock starts with the ticker due at 40. At 30 ms, 30+15>40, so it steps and is
  // due at 80; at 75 ms it steps again and is due at 120. After a stall at 500 ms the due time
  // becomes 500, not 160.
  if (now + spectrumTimer->interval() > scrollDue_) {
    tickerChanged = scrollStep();
    scrollDue_ = std::max(scrollDue_ + tickerTimer->interval(), now);
  }
  QRect spectrumChanged;
  // A stream that ended by itself: its last frame stays until the next tag
  // tick hands the ticker back to its own timer.
  if (channelIsActive(streamHandle) != CHANNEL_STOPPED) {
    SpectrumData fft{};
    channelGetSpectrum(streamHandle, fft.data(), SPECTRUM_FFT2048);
    // The frame follows the box size and starts black, so a resized skin gets a fresh frame.
    if (specFrame.size() != spectrumBox->size()) {
      specFrame = QImage(spectrumBox->size(), QImage::Format_RGB32);
      specFrame.fill(Qt::black);
    }
    // The audio is analysed less often than the box is drawn: only what
    // changed since the frame on screen is shown again.
    spectrumChanged = drawSpectrum(specFrame, fft, visuMode, true, peakLevels);
  }
  // Shown now rather than on posted updates: the tick's wake-up serves the
  // paint and the flush too.
  showFrames({{tickerBox, &infoFrame, tickerChanged}, {spectrumBox, &specFrame, spectrumChanged}});
}

// A display timer wakes the program only while it has something to show:
// none while the window is hidden, covered or off every screen; while a stream is loaded (playing or
// paused) and a mode draws, the spectrum's, which also takes the ticker's
// steps; otherwise the ticker's own.
void PlayerWindow::scheduleDisplay() {
  // Example: a shown window not covered with a playing stream and a mode that draws runs the
  // spectrum timer only; stopping the stream switches to the ticker timer; hiding stops both.
  const bool seen = displayShown_ && !occlusion_->occluded();
  const bool spectrum = seen && visuMode != kVisuOff && channelIsActive(streamHandle) != CHANNEL_STOPPED;
  const bool ticker = seen && !spectrum;
  if (spectrum && !spectrumTimer->isActive()) {
    // The clock restarts with each start, so the ticker's first step under the spectrum falls 40
    // ms later.
    scrollClock_.start();
    scrollDue_ = tickerTimer->interval();
    spectrumTimer->start();
  } else if (!spectrum) {
    spectrumTimer->stop();
  }
  if (ticker && !tickerTimer->isActive())
    tickerTimer->start();
  else if (!ticker)
    tickerTimer->stop();
}

void PlayerWindow::wipeSpectrum() {
  // A null frame makes the box paint the skin under it; repaint draws at once rather than on a
  // posted update.
  specFrame = QImage();
  spectrumBox->repaint();
}

void PlayerWindow::onSpectrumDoubleClicked() {
  visuMode = nextVisuMode(visuMode);
  // Switching to the off mode stops the spectrum timer before the box is wiped.
  scheduleDisplay();
  wipeSpectrum();
  onTagTick(tagTimer);
}

void PlayerWindow::onTickerDoubleClicked() { emit tagDumpRequested(tags.tagDump); }

void PlayerWindow::onVolumePressed(Qt::MouseButton button, int x, int) {
  // Press position and volume are kept as the base of the drag.
  dragStartX = x;
  dragStartVolume = volumeBar->position();
  volumeDragging = button == Qt::LeftButton && volumeByMouse;
}

void PlayerWindow::onVolumeDragged(int x, int) {
  // When volumeByMouse is off, any move over the tracked bar sets the volume; when on, only a
  // left-button drag does. Example: a press at x=40 at 60 %, then a move to x=55, gives 75 %.
  if (!volumeDragging && volumeByMouse) return;
  setVolume(x - dragStartX + dragStartVolume);
}

void PlayerWindow::onVolumeReleased(Qt::MouseButton button) {
  if (button == Qt::LeftButton) volumeDragging = false;
}

void PlayerWindow::onVolumeActionTriggered(QAction* sender) { setVolume(sender->data().toInt()); }

void PlayerWindow::volumeWheel(int angleDelta) {
  constexpr int kNotch = 120;
  wheelRest += angleDelta;
  // Example: two turns of 60 make one notch and +5 %; -60 leaves -60 to wait, since division
  // truncates toward zero.
  const int notches = wheelRest / kNotch;
  wheelRest -= notches * kNotch;
  if (notches) setVolume(volumeBar->position() + 5 * notches);
}

void PlayerWindow::setVolume(int volume) {
  // The bar clamps, so the channel and the signal get the clamped value: 103 becomes 100.
  volumeBar->setPosition(volume);
  channelSetVolume(streamHandle, 0, volumeBar->position(), 0);
  emit volumeChanged(volumeBar->position());
}

namespace {

// The program's icon with an orange dot in its lower right corner.
QIcon markedIcon() {
  constexpr int kSize = 64;
  QImage image = QImage(kTrayIcon)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(QColor(255, 128, 0));
  // The dot starts at the middle and is 46 % of the icon wide: 29.44 pixels from 32, ending at
  // 61.44 inside the 64-pixel image.
  painter.drawEllipse(QRectF(kSize * 0.5, kSize * 0.5, kSize * 0.46, kSize * 0.46));
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

void PlayerWindow::showChatHighlight(const QString& summary) {
  QString hint = displayText(playerName);
  if (!summary.isEmpty()) hint += QStringLiteral("\nIm Chat angesprochen: ") + summary;
  // An empty summary puts back the plain icon and a tooltip with the player name alone.
  trayIcon->setIcon(summary.isEmpty() ? QIcon(kTrayIcon) : markedIcon());
  // Tooltips take markup when they look like it; the name is text.
  trayIcon->setToolTip(Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal));
}

void PlayerWindow::onTrayIconDoubleClicked() { showPlayerWindow(); }

void PlayerWindow::showPlayerWindow() {
  // A minimised window is restored instead of just shown, then brought to the front.
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void PlayerWindow::onCloseClicked() {
  // Without a tray a hidden window could not be reached again, so it is minimised instead.
  if (hasTray)
    hide();
  else
    showMinimized();
}

void PlayerWindow::showAtStartUp() {
  // Without a tray the window is always shown, whatever the setting says.
  if (showAtStart || !hasTray) show();
}

void PlayerWindow::onQuitTriggered() { endProgram(false); }

void PlayerWindow::endProgram(bool quiet) {
  // ending_ lets closeEvent accept this close, and quietEnd_ keeps writeSettings from showing a
  // box.
  ending_ = true;
  quietEnd_ = quiet;
  close();
  // Not quit(): that asks every window to close first, and the chat and
  // query windows only hide when asked, which would cancel the end.
  QCoreApplication::exit(0);
}

void PlayerWindow::onOptionsClicked() { emit optionsRequested(); }

void PlayerWindow::onAboutClicked() { emit aboutRequested(); }

void PlayerWindow::onChatTriggered() {
  // Without a chat URL the program's own chat is asked for; otherwise the URL goes to a browser.
  if (chatUrl.isEmpty())
    emit chatRequested();
  else
    emit chatInBrowserRequested(chatUrl);
}

void PlayerWindow::onNewsClicked() { newsMenu->popup(QCursor::pos()); }

void PlayerWindow::onNewsLinkTriggered(QAction* sender) {
  // The action's data is the index of its entry in linkEntries, set by loadLinks.
  const LinkEntry& entry = linkEntries.at(sender->data().toInt());
  emit linkRequested(entry.caption, entry.url);
}

void PlayerWindow::onUpdateLinksTriggered() { emit linkUpdateRequested(); }

void PlayerWindow::onShown() {
  raise();
  activateWindow();
  displayShown_ = true;
  // Asked again on every showing, since the native window may be new.
  occlusion_->watch();
  scheduleDisplay();
}

void PlayerWindow::onHidden() {
  displayShown_ = false;
  scheduleDisplay();
}

void PlayerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Showing and hiding drive the display timers through onShown and onHidden.
  onShown();
}

void PlayerWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  onHidden();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
  // Only "Beenden" ends the program; closing the window otherwise hides it.
  if (ending_) {
    event->accept();
    return;
  }
  // Ignoring the event keeps the window alive; it is hidden or minimised as by the close button.
  event->ignore();
  onCloseClicked();
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) { popupMenu->popup(event->globalPos()); }

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == trayIcon && event->type() == QEvent::Wheel) {
    // A wheel turn over the tray icon changes the volume like one over the bar, and the event is
    // consumed.
    volumeWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
