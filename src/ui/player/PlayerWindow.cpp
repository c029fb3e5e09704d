#include "PlayerWindow.h"

#include "AudioErrors.h"
#include "Config.h"
#include "DesignLayout.h"
#include "DisplayText.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "Scroller.h"
#include "TimerHold.h"
#include "Version.h"
#include "VisuDrawing.h"
#include "WindowPlacement.h"
#include "Skin.h"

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
static void InitPlayerResources() { Q_INIT_RESOURCE(player); }

namespace {

const QString kTrayIcon = QStringLiteral(":/davozazu.png");

const QString kTitle = QStringLiteral("daVozazu " DAVOZAZU_VERSION);

// The current stream as the tag poll reads it.
class AudioTagSource : public TagSource {
 public:
  explicit AudioTagSource(AudioHandle handle) : handle_(handle) {}
  const char* icyTags() override { return StreamTags(handle_, TAGS_ICY); }
  const char* httpTags() override { return StreamTags(handle_, TAGS_HTTP); }
  const char* metaTags() override { return StreamTags(handle_, TAGS_META); }
  int isActive() override { return ChannelIsActive(handle_); }
  uint32_t bytesRead() override { return StreamBytesRead(handle_, 0); }
  float bytesToSeconds(uint64_t bytes) override { return ChannelBytesToSeconds(handle_, bytes); }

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
  label->setAlignment(design.alignment | Qt::AlignVCenter);
  label->setFont(design.font());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ColorFromNumber(design.color));
  label->setPalette(palette);
  // A label is named by its text; the hint describes it.
  label->setAccessibleName(QString());
  label->setAccessibleDescription(label->toolTip());
  return label;
}

void setCaption(QLabel* label, const QByteArray& text) { label->setText(displayText(text)); }

}  // namespace

PlayerWindow::PlayerWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), HasTray(QSystemTrayIcon::isSystemTrayAvailable()) {
  InitPlayerResources();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("davozazu"));
  resize(kDesignClientSize);
  CentreOnScreen(this);
  CreateControls();
  CreateMenus();
  FormCreate();
}

PlayerWindow::~PlayerWindow() { FormDestroy(); }

void PlayerWindow::CreateControls() {
  i_skin = new SkinPicture(this);
  i_skin->setObjectName(QStringLiteral("i_skin"));
  i_skin->setAccessibleName(QStringLiteral("Skin"));
  i_skin->setGeometry(designControl("i_skin").geometry);
  i_skin->setPicture(SkinPicture::designPicture());

  l_time = makeLabel(this, "l_time");
  l_time->setText(QStringLiteral("00:00:00"));
  l_status = makeLabel(this, "l_status");
  l_progress = makeLabel(this, "l_progress");

  // The boxes paint every pixel themselves (their frame, or the skin under
  // them), so the skin beneath is not painted again for every frame.
  const auto frameBox = [this](const char* name, const QImage* frame, void (PlayerWindow::*dblClick)()) {
    auto* box = makeControl<PaintBox>(this, name);
    box->setAttribute(Qt::WA_OpaquePaintEvent);
    box->OnPaint = [this, box, frame](QPainter& painter) {
      if (frame->isNull())
        i_skin->drawPiece(painter, box->geometry());
      else
        painter.drawImage(0, 0, *frame);
    };
    box->OnDblClick = [this, dblClick] { (this->*dblClick)(); };
    return box;
  };
  p_info = frameBox("p_info", &InfoFrame, &PlayerWindow::p_infoDblClick);
  p_spec = frameBox("p_spec", &SpecFrame, &PlayerWindow::p_specDblClick);

  b_vol = makeControl<VolumeBar>(this, "b_vol");
  b_vol->OnMouseDown = [this](Qt::MouseButton button, int x, int y) { b_volMouseDown(button, x, y); };
  b_vol->OnMouseMove = [this](int x, int y) { b_volMouseMove(x, y); };
  b_vol->OnMouseUp = [this](Qt::MouseButton button) { b_volMouseUp(button); };
  b_vol->OnMouseWheel = [this](int angleDelta) { VolumeWheel(angleDelta); };

  const auto button = [this](const char* name, void (PlayerWindow::*click)()) {
    auto* b = makeControl<FlatButton>(this, name);
    connect(b, &QAbstractButton::clicked, this, click);
    return b;
  };
  b_play = button("b_play", &PlayerWindow::b_playClick);
  b_pause = button("b_pause", &PlayerWindow::b_pauseClick);
  b_pause->setEnabled(false);
  b_stop = button("b_stop", &PlayerWindow::b_stopClick);
  b_stop->setEnabled(false);
  b_cfg = button("b_cfg", &PlayerWindow::b_cfgClick);
  b_info = button("b_info", &PlayerWindow::b_infoClick);
  b_dsl = button("b_dsl", &PlayerWindow::b_dslclick);
  b_isdn = button("b_isdn", &PlayerWindow::b_isdnClick);
  b_chat = button("b_chat", &PlayerWindow::Chat1Click);
  b_aktuelles = button("b_aktuelles", &PlayerWindow::b_aktuellesClick);
  b_close = button("b_close", &PlayerWindow::b_closeClick);

  const auto timer = [this](const char* name, int interval) {
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setInterval(interval);
    return t;
  };
  tmrStreamTags = timer("tmrStreamTags", 300);
  connect(tmrStreamTags, &QTimer::timeout, this, [this] { tmrStreamTagsTimer(tmrStreamTags); });
  tmrScrollText = timer("tmrScrollText", 40);
  connect(tmrScrollText, &QTimer::timeout, this, &PlayerWindow::tmrScrollTextTimer);
  tmrSpectrum = timer("tmrSpectrum", 15);
  connect(tmrSpectrum, &QTimer::timeout, this, &PlayerWindow::tmrSpectrumTimer);
}

void PlayerWindow::CreateMenus() {
  BarPopupMenu1 = new BannerMenu(this);
  BarPopupMenu1->setObjectName(QStringLiteral("BarPopupMenu1"));
  const auto item = [this](QMenu* menu, const char* name, const QString& caption, void (PlayerWindow::*click)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (click) connect(action, &QAction::triggered, this, click);
    return action;
  };
  Fensterzeigen1 = item(BarPopupMenu1, "Fensterzeigen1", QStringLiteral("Fenster anzeigen..."),
                        &PlayerWindow::Fensterzeigen1Click);
  BarPopupMenu1->setDefaultAction(Fensterzeigen1);
  BarPopupMenu1->addSeparator();
  Streams1 = BarPopupMenu1->addMenu(QStringLiteral("Streams"));
  Streams1->setObjectName(QStringLiteral("Streams1"));
  DSLStream1 = item(Streams1, "DSLStream1", QStringLiteral("DSL-Stream"), &PlayerWindow::b_dslclick);
  ISDNStream1 = item(Streams1, "ISDNStream1", QStringLiteral("ISDN-Stream"), &PlayerWindow::b_isdnClick);
  Lautstrke1 = BarPopupMenu1->addMenu(QStringLiteral("Lautstärke"));
  Lautstrke1->setObjectName(QStringLiteral("Lautstrke1"));
  const auto volume = [&](const char* name, const QString& caption, int tag) {
    QAction* action = item(Lautstrke1, name, caption, nullptr);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, action] { m_vol_ch(action); });
    return action;
  };
  N1001 = volume("N1001", QStringLiteral("100 %"), 100);
  N751 = volume("N751", QStringLiteral("75 %"), 75);
  N501 = volume("N501", QStringLiteral("50 %"), 50);
  N251 = volume("N251", QStringLiteral("25 %"), 25);
  Stumm01 = volume("Stumm01", QStringLiteral("Stumm ( 0 % )"), 0);
  BarPopupMenu1->addSeparator();
  Chat1 = item(BarPopupMenu1, "Chat1", QStringLiteral("Chat"), &PlayerWindow::Chat1Click);
  TitleHistory1 = item(BarPopupMenu1, "Titelverlauf1", QStringLiteral("Titelverlauf..."), nullptr);
  connect(TitleHistory1, &QAction::triggered, this, &PlayerWindow::TitleHistoryRequested);
  BarPopupMenu1->addSeparator();
  m_play = item(BarPopupMenu1, "m_play", QStringLiteral("Play"), &PlayerWindow::b_playClick);
  m_stop = item(BarPopupMenu1, "m_stop", QStringLiteral("Stopp"), &PlayerWindow::b_stopClick);
  BarPopupMenu1->addSeparator();
  Optionen1 = item(BarPopupMenu1, "Optionen1", QStringLiteral("Optionen"), &PlayerWindow::b_cfgClick);
  InfoAbout1 = item(BarPopupMenu1, "InfoAbout1", QStringLiteral("Info / About"), &PlayerWindow::b_infoClick);
  Beenden1 = item(BarPopupMenu1, "Beenden1", QStringLiteral("Beenden"), &PlayerWindow::Beenden1Click);

  TrayIcon1 = new QSystemTrayIcon(QIcon(kTrayIcon), this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setContextMenu(BarPopupMenu1);
  // An XEmbed tray hands wheel turns over the icon to the icon object.
  TrayIcon1->installEventFilter(this);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // StatusNotifierItem trays report a click, never a double click.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) TrayIcon1DblClick();
  });

  p_aktuelles = new BannerMenu(this);
  p_aktuelles->setObjectName(QStringLiteral("p_aktuelles"));
  p_aktuelles->SetBannerText(QStringLiteral("aktuelles"));
  m_akt_upd = p_aktuelles->addAction(QStringLiteral("Links updaten..."));
  m_akt_upd->setObjectName(QStringLiteral("m_akt_upd"));
  connect(m_akt_upd, &QAction::triggered, this, &PlayerWindow::m_akt_updClick);
}

void PlayerWindow::FormCreate() {
  connect(&Reconnect, &StreamReconnector::reconnected, this, &PlayerWindow::PlayStream);
  connect(&Opening, &StreamOpenTask::finished, this, &PlayerWindow::StreamOpened);
  QCoreApplication::setApplicationName(kTitle);
  {
    const ProgramSettings config(ProgramFolder::path());
    b_vol->SetPosition(config.volume());
    VisuMode = config.visu();
    QPoint place(config.plX(x()), config.plY(y()));
    if (const QScreen* screen = QApplication::primaryScreen()) {
      const QSize screenSize = screen->geometry().size();
      if (screenSize.width() < place.x()) place.setX(screenSize.width() - width());
      if (screenSize.height() < place.y()) place.setY(screenSize.height() - height() - 30);
    }
    move(place);
    Stream_Auto_Play = config.streamAutoPlay();
    RadioName = config.radioName();
    RadioUrl = config.radioUrl();
    PlayerName = config.playerName();
    UpdateUrl = config.updateUrl();
    ChatURL = config.chatUrl();
    UpdateID = config.updateId();
    UpdateLastVGot = config.updateLastVGot();
    UpdateAtStartup = config.updateAtStartup();
    m_akt_upd->setEnabled(!UpdateUrl.isEmpty());
  }
  ScrollFont = defaultScrollFont();
  ScrollFontColor = kDefaultScrollColor;
  ReadProgramSettings();
  ReadStreamUrls();
  ShowChatHighlight({});
  BarPopupMenu1->SetBannerText(displayText(RadioName));
  setCaption(l_progress, ShortUrl(RadioUrl));
  Tags.PlayerName = PlayerName;
  Tags.Homepage = RadioUrl;
  Tags.InfoText = "-";
  ScrollOffset = 0;
  ScrollFont.setFamily(QStringLiteral("Courier New"));

  if (!AudioInit(AUDIO_DEFAULT_DEVICE, 44100, 0)) {
    const QByteArray error = AudioErrorMessage(AudioLastError());
    // Whoever started the player from a terminal learns how to run it on a
    // machine without sound.
    qWarning("daVozazu: no sound output could be opened (%s); to run without sound, start it with "
             "SDL_AUDIODRIVER=dummy",
             error.constData());
    ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), QString::fromLatin1(error));
  }
  AudioStart();
  tmrStreamTagsTimer(tmrStreamTags);
  l_status->setText(QStringLiteral("bereit"));
  LinkEntries.clear();
  LoadLinks();
  Tags.BitrateText.clear();
  tmrStreamTags->start();
  TrayIcon1->show();
  if (Zeige_Start) show();
  // A window that stays in the tray draws nothing.
  if (!isVisible()) FormHide();
  // A program told to end while starting plays nothing.
  if (ProgramEnding()) return;
  if (Stream_Auto_Play == 0)
    StartStream(DslUrl);
  else if (Stream_Auto_Play == 1)
    StartStream(ModemUrl);
}

void PlayerWindow::FormDestroy() {
  Reconnect.cancel();
  Opening.cancel();
  for (const LinkEntry& entry : std::as_const(LinkEntries)) delete entry.MenuItem;
  LinkEntries.clear();
  // Playing or not, the stream and the output are released here, so that
  // no audio thread outlives the window.
  if (StreamHandle) StreamFree(StreamHandle);
  StreamHandle = 0;
  AudioStop();
  ScrollBackground = QImage();
  clearMask();
  WriteSettings();
  PeakLevels.clear();
  Tags.InfoText.clear();
  Tags.BitrateText.clear();
}

void PlayerWindow::WriteSettings() {
  ProgramSettings config(ProgramFolder::path());
  const bool written = config.setVolume(b_vol->Position()) && config.setVisu(VisuMode) &&
                       config.setPlayerPosition(x(), y()) && config.setPlayKlick(PlayKlick) &&
                       config.setUpdateId(UpdateID) && config.setUpdateLastVGot(UpdateLastVGot);
  if (written) return;
  const QString text = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\n\n%1\n%2")
                           .arg(QDir::toNativeSeparators(config.path()), config.errorString());
  qWarning("%s", qPrintable(text));
  if (!quietEnd_) ShowMessageBox(nullptr, QMessageBox::Warning, kTitle, text);
}

void PlayerWindow::ReadProgramSettings() {
  const ProgramSettings config(ProgramFolder::path());
  Zeige_Start = config.zeigeStart();
  Volume_Maus = config.volumeMaus();
  Skin = config.skin();
  PlayKlick = config.playKlick();
  Reconnect.setEnabled(config.reconnect());
  LoadSkin(Skin);
}

QList<QWidget*> PlayerWindow::SkinControls() const {
  return {i_skin, l_time, l_status, l_progress, p_info, p_spec, b_vol,  b_play,      b_pause,
          b_stop, b_cfg,  b_info,   b_dsl,      b_isdn, b_chat, b_aktuelles, b_close};
}

void PlayerWindow::LoadSkin(const QByteArray& name) {
  SkinFace face;
  face.picture = i_skin->picture();
  face.scrollFontColor = ScrollFontColor;
  face.region = mask();
  const QList<QWidget*> controls = SkinControls();
  for (QWidget* control : controls) {
    SkinControl c{control->objectName().toLatin1(), control->geometry(), {}};
    if (const auto* label = qobject_cast<QLabel*>(control))
      c.font = SkinFont{label->font(), label->palette().color(QPalette::WindowText)};
    face.controls.append(c);
  }

  const SkinLoadResult result = ::LoadSkin(face, ProgramFolder::file(QStringLiteral("skins")), displayText(name));
  for (const QString& problem : result.problems) qWarning("Skin: %s", qPrintable(problem));

  i_skin->setPicture(face.picture);
  resize(face.clientSize());
  for (qsizetype i = 0; i < controls.size(); ++i) {
    const SkinControl& c = face.controls[i];
    controls[i]->setGeometry(c.geometry);
    if (auto* label = qobject_cast<QLabel*>(controls[i])) {
      label->setFont(c.font->font);
      QPalette palette = label->palette();
      palette.setColor(QPalette::WindowText, c.font->color);
      label->setPalette(palette);
    }
  }
  if (!face.region.isEmpty()) setMask(face.region);
  ScrollFontColor = face.scrollFontColor;
  ScrollBackground = face.scrollBackground;
  PeakLevels = face.peakLevels;
  InfoFrame = QImage();
  WipeSpectrum();
}

void PlayerWindow::ReadStreamUrls() {
  const StationUrls urls(ProgramFolder::path());
  DslUrl = urls.dsl();
  ModemUrl = urls.modem();
}

void PlayerWindow::LoadLinks() {
  for (const LinkEntry& entry : std::as_const(LinkEntries)) delete entry.MenuItem;
  LinkEntries.clear();
  const StationUrls urls(ProgramFolder::path());
  if (urls.sectionNames().isEmpty()) {
    ShowMessageBox(this, QMessageBox::Critical, kTitle,
                   QStringLiteral("URLs konnten wegen eines Fehlers in der Update-Datei nicht \n"
                                  "geupdated werden!!\n"
                                  "Daher sind jetzt keine \"Aktuelles\"-Links und Stream-URLs \n"
                                  "verfügbar.\n"
                                  "Aus diesem Grund werden die Funktionen des Player \n"
                                  "eingeschränkt, bis eine fehlerfreie Update-Datei verfügbar ist!\n"
                                  "\n"
                                  "|| Melden Sie diesen Fehler am besten sofort ihrem Internet-Radio!!"));
    DslUrl.clear();
    ModemUrl.clear();
    return;
  }
  for (const LinkSection& link : urls.links()) {
    LinkEntry separator;
    separator.MenuItem = p_aktuelles->addSeparator();
    LinkEntries.append(separator);
    LinkEntry entry;
    entry.Url = link.url;
    entry.Caption = link.caption;
    // "&" in a section name is text, not a shortcut mark.
    entry.MenuItem = p_aktuelles->addAction(displayText(link.caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    entry.MenuItem->setData(int(LinkEntries.size()));  // tag 2n+1
    connect(entry.MenuItem, &QAction::triggered, this, [this, item = entry.MenuItem] { aktuellesclick(item); });
    LinkEntries.append(entry);
  }
}

void PlayerWindow::StartStream(const QByteArray& url) {
  if (url.isEmpty()) {
    ShowMessageBox(this, QMessageBox::Information, kTitle, QStringLiteral("Keine Stream URLs verfügbar!"));
    return;
  }
  Reconnect.cancel();
  if (StreamHandle) StreamFree(StreamHandle);
  StreamHandle = 0;
  l_status->setText(QStringLiteral("Verbinde..."));
  // Stop gives up the open, also the first one.
  b_stop->setEnabled(true);
  OpeningUrl = url;
  Opening.start(url);
}

void PlayerWindow::StreamOpened(const OpenedStream& opened) {
  if (opened.handle) {
    PlayStream(opened.handle);
    StreamUrl = OpeningUrl;
    Reconnect.watch(StreamUrl);
    return;
  }
  QString text = QStringLiteral("Stream kann nicht abgespielt werden!\n\n"
                                "|| Es ist möglich, dass zur Zeit kein Programm gesendet wird,\n"
                                "|| oder dass ihr PC keine Verbindung zum Radio-Server aufbauen kann.\n"
                                "|| ") +
                 QString::fromLatin1(AudioErrorText(opened.error));
  if (!opened.detail.isEmpty()) text += QStringLiteral("\n|| ") + opened.detail;
  ShowMessageBox(this, QMessageBox::Information, kTitle, text);
}

void PlayerWindow::PlayStream(AudioHandle handle) {
  if (StreamHandle) StreamFree(StreamHandle);
  StreamHandle = handle;
  // The volume goes first, so that not a moment of the new stream is heard
  // louder than the bar says.
  ChannelSetVolume(StreamHandle, 0, b_vol->Position(), 0);
  StreamPlay(StreamHandle, true, 0);
  ScheduleDisplay();
}

void PlayerWindow::b_playClick() {
  if (PlayKlick == -1) emit StreamTypeNeeded();
  if (PlayKlick == 0)
    StartStream(DslUrl);
  else if (PlayKlick == 1)
    StartStream(ModemUrl);
}

void PlayerWindow::DesktopPlay() {
  if (StreamHandle && ChannelIsActive(StreamHandle) == CHANNEL_PAUSED)
    StartStream(StreamUrl);
  else
    b_playClick();
}

void PlayerWindow::StreamTypeChosen(StreamType type) {
  switch (type) {
    case StreamType::Dsl:
      PlayKlick = 0;
      break;
    case StreamType::Modem:
      PlayKlick = 1;
      break;
    case StreamType::NoConnection:
      ShowMessageBox(this, QMessageBox::Information, kTitle,
                     QStringLiteral("Wenn Sie keine Internet-Verbindung benutzen, können sie \n"
                                    "logischerweise leider auch kein Internet-Radio hören.\n"
                                    "Erkundigen Sie sich bei Ihrem örtlichen \n"
                                    "Internet-Service-Provider nach einem Internetzugang, der Ihren \n"
                                    "Wünschen entspricht und nicht allzuviel kostet und es sollte \n"
                                    "mindestens ISDN sein."));
      break;
    case StreamType::Undecided:
      break;
  }
}

void PlayerWindow::b_dslclick() { StartStream(DslUrl); }

void PlayerWindow::b_isdnClick() { StartStream(ModemUrl); }

void PlayerWindow::b_pauseClick() {
  // A pause is silence the user asked for: a dropped stream stays down,
  // and one being opened is not started.
  Reconnect.cancel();
  Opening.cancel();
  ChannelPause(StreamHandle);
  l_status->setText(QStringLiteral("pausiert"));
}

void PlayerWindow::b_stopClick() {
  Reconnect.cancel();
  Opening.cancel();
  ChannelStop(StreamHandle);
  l_status->setText(QStringLiteral("gestoppt"));
  WipeSpectrum();
  ScheduleDisplay();
}

void PlayerWindow::tmrStreamTagsTimer(QTimer* Sender) {
  const TimerHold hold(Sender);
  AudioTagSource source(StreamHandle);
  const TagTick tick = Tags.Tick(source, VisuMode);
  if (tick.playing) {
    setCaption(l_time, tick.elapsed);
    if (l_progress->text() != displayText(tick.progress)) setCaption(l_progress, tick.progress);
    b_pause->setEnabled(true);
    b_stop->setEnabled(true);
    m_play->setEnabled(true);
    m_stop->setEnabled(true);
  } else {
    setCaption(l_progress, tick.progress);
    Reconnect.streamEnded();
  }
  if (Reconnect.trying() || Opening.running())
    l_status->setText(QStringLiteral("Verbinde..."));
  else
    setCaption(l_status, tick.status);
  // Whichever way a stream started or ended, the display follows here.
  ScheduleDisplay();
  const auto tag = [this](const char* name) { return FindTag(name, Tags.TagList).Value; };
  emit StreamTicked(source.isActive(), tag("StreamTitle"), tag(Tags.IsAudiocast ? "x-audiocast-name" : "icy-name"));
}

void PlayerWindow::tmrScrollTextTimer() { ScrollStep(); }

void PlayerWindow::ScrollStep() {
  // The info text is decoded when it changes, not for every frame.
  if (Tags.InfoText != InfoTextDecoded) {
    InfoTextDecoded = Tags.InfoText;
    InfoTextShown = displayLine(InfoTextDecoded);
  }
  InfoFrame = composeScrollFrame(ScrollBackground, InfoTextShown, ScrollFont, ScrollFontColor,
                                 ChannelIsActive(StreamHandle) != CHANNEL_STOPPED, ScrollOffset,
                                 std::move(InfoFrame));
  p_info->update();
}

void PlayerWindow::tmrSpectrumTimer() {
  // The ticker's step due before the next spectrum tick is taken now: one
  // wake-up and one repaint serve both boxes, and the step comes less than
  // a tick early, while the ticker keeps its pace. After a stall it goes on
  // from now instead of catching up.
  const qint64 now = scrollClock_.elapsed();
  if (now + tmrSpectrum->interval() > scrollDue_) {
    ScrollStep();
    scrollDue_ = std::max(scrollDue_ + tmrScrollText->interval(), now);
  }
  // A stream that ended by itself: its last frame stays until the next tag
  // tick hands the ticker back to its own timer.
  if (ChannelIsActive(StreamHandle) == CHANNEL_STOPPED) return;
  SpectrumData fft{};
  ChannelGetSpectrum(StreamHandle, fft.data(), SPECTRUM_FFT2048);
  if (SpecFrame.size() != p_spec->size()) {
    SpecFrame = QImage(p_spec->size(), QImage::Format_RGB32);
    SpecFrame.fill(Qt::black);
  }
  // The audio is analysed less often than the box is drawn: only what
  // changed since the frame on screen is shown again.
  const QRect changed =
      DrawSpectrum(SpecFrame, fft, VisuMode, ChannelIsActive(StreamHandle) != CHANNEL_STOPPED, PeakLevels);
  if (!changed.isEmpty()) p_spec->update(changed);
}

// A display timer wakes the program only while it has something to show:
// none while the window is hidden; while a stream is loaded (playing or
// paused) and a mode draws, the spectrum's, which also takes the ticker's
// steps; otherwise the ticker's own.
void PlayerWindow::ScheduleDisplay() {
  const bool spectrum = displayShown_ && VisuMode != kVisuOff && ChannelIsActive(StreamHandle) != CHANNEL_STOPPED;
  const bool ticker = displayShown_ && !spectrum;
  if (spectrum && !tmrSpectrum->isActive()) {
    scrollClock_.start();
    scrollDue_ = tmrScrollText->interval();
    tmrSpectrum->start();
  } else if (!spectrum) {
    tmrSpectrum->stop();
  }
  if (ticker && !tmrScrollText->isActive())
    tmrScrollText->start();
  else if (!ticker)
    tmrScrollText->stop();
}

void PlayerWindow::WipeSpectrum() {
  SpecFrame = QImage();
  p_spec->repaint();
}

void PlayerWindow::p_specDblClick() {
  VisuMode = nextVisuMode(VisuMode);
  ScheduleDisplay();
  WipeSpectrum();
  tmrStreamTagsTimer(tmrStreamTags);
}

void PlayerWindow::p_infoDblClick() { emit TagDumpRequested(Tags.TagDump); }

void PlayerWindow::b_volMouseDown(Qt::MouseButton Button, int X, int) {
  DragStartX = X;
  DragStartVolume = b_vol->Position();
  VolumeDragging = Button == Qt::LeftButton && Volume_Maus;
}

void PlayerWindow::b_volMouseMove(int X, int) {
  if (!VolumeDragging && Volume_Maus) return;
  SetVolume(X - DragStartX + DragStartVolume);
}

void PlayerWindow::b_volMouseUp(Qt::MouseButton Button) {
  if (Button == Qt::LeftButton) VolumeDragging = false;
}

void PlayerWindow::m_vol_ch(QAction* Sender) { SetVolume(Sender->data().toInt()); }

void PlayerWindow::VolumeWheel(int angleDelta) {
  constexpr int kNotch = 120;
  WheelRest += angleDelta;
  const int notches = WheelRest / kNotch;
  WheelRest -= notches * kNotch;
  if (notches) SetVolume(b_vol->Position() + 5 * notches);
}

void PlayerWindow::SetVolume(int volume) {
  b_vol->SetPosition(volume);
  ChannelSetVolume(StreamHandle, 0, b_vol->Position(), 0);
  emit VolumeChanged(b_vol->Position());
}

namespace {

// The program's icon with an orange dot in its lower right corner.
QIcon MarkedIcon() {
  constexpr int kSize = 64;
  QImage image = QImage(kTrayIcon)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(QColor(255, 128, 0));
  painter.drawEllipse(QRectF(kSize * 0.5, kSize * 0.5, kSize * 0.46, kSize * 0.46));
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

void PlayerWindow::ShowChatHighlight(const QString& summary) {
  QString hint = displayText(PlayerName);
  if (!summary.isEmpty()) hint += QStringLiteral("\nIm Chat angesprochen: ") + summary;
  TrayIcon1->setIcon(summary.isEmpty() ? QIcon(kTrayIcon) : MarkedIcon());
  // Tooltips take markup when they look like it; the name is text.
  TrayIcon1->setToolTip(Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal));
}

void PlayerWindow::TrayIcon1DblClick() { Fensterzeigen1Click(); }

void PlayerWindow::Fensterzeigen1Click() {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void PlayerWindow::b_closeClick() {
  if (HasTray)
    hide();
  else
    showMinimized();
}

void PlayerWindow::ShowAtStartUp() {
  if (Zeige_Start || !HasTray) show();
}

void PlayerWindow::Beenden1Click() { EndProgram(false); }

void PlayerWindow::EndProgram(bool quiet) {
  ending_ = true;
  quietEnd_ = quiet;
  close();
  // Not quit(): that asks every window to close first, and the chat and
  // query windows only hide when asked, which would cancel the end.
  QCoreApplication::exit(0);
}

void PlayerWindow::b_cfgClick() { emit OptionsRequested(); }

void PlayerWindow::b_infoClick() { emit AboutRequested(); }

void PlayerWindow::Chat1Click() {
  if (ChatURL.isEmpty())
    emit ChatRequested();
  else
    emit ChatInBrowserRequested(ChatURL);
}

void PlayerWindow::b_aktuellesClick() { p_aktuelles->popup(QCursor::pos()); }

void PlayerWindow::aktuellesclick(QAction* Sender) {
  const LinkEntry& entry = LinkEntries.at(Sender->data().toInt());
  emit LinkRequested(entry.Caption, entry.Url);
}

void PlayerWindow::m_akt_updClick() { emit LinkUpdateRequested(); }

void PlayerWindow::FormShow() {
  raise();
  activateWindow();
  displayShown_ = true;
  ScheduleDisplay();
}

void PlayerWindow::FormHide() {
  displayShown_ = false;
  ScheduleDisplay();
}

void PlayerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void PlayerWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FormHide();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
  // Only "Beenden" ends the program; closing the window otherwise hides it.
  if (ending_) {
    event->accept();
    return;
  }
  event->ignore();
  b_closeClick();
}

void PlayerWindow::contextMenuEvent(QContextMenuEvent* event) { BarPopupMenu1->popup(event->globalPos()); }

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TrayIcon1 && event->type() == QEvent::Wheel) {
    VolumeWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
