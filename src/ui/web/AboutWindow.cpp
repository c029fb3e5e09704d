/*
 * Fills the About window: a banner, a framed panel holding the description text, three link labels
 * and two buttons, and below them a strip with the station's logo. The constructor builds the
 * widgets, and setUp() then loads the logo, sizes the window to fit it and reads the station's
 * name and address from the settings in the program folder. The description and the licence
 * notices come from static functions, so they can also be used without a window. The licences
 * dialog is created on the first request and reused after that.
 */
#include "AboutWindow.h"

#include "Config.h"
#include "DisplayText.h"
#include "LinkLabel.h"
#include "ProgramFolder.h"
#include "Version.h"
#include "WindowPlacement.h"

#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QVBoxLayout>

namespace {

const QString kProgramHomepage = QString::fromLatin1(defaults::kHomepage);
// The forum address is the homepage address with "forum/" appended.
const QString kSupportForum = kProgramHomepage + QStringLiteral("forum/");

// The window is this wide; the logo's strip at its bottom is at least
// kLogoStrip high and grows with a taller logo. A logo larger than
// kMaxLogo is scaled down to it, so that the window stays on the screen.
constexpr int kWindowWidth = 418;
// The logo starts where the frame ends: the banner's 84 rows plus the frame's 174 give 258.
constexpr int kLogoTop = 258;
constexpr int kLogoStrip = 60;
// A width of 418 caps the logo at the window's width; a height of 240 caps how tall the window can
// grow.
constexpr QSize kMaxLogo(kWindowWidth, 240);

}  // namespace

QStringList AboutWindow::descriptionLines() {
  return {
      QStringLiteral("daVozazu " DAVOZAZU_VERSION),
      QString(),
      QStringLiteral("Der da-Vozazu spielt die Audio-Streams von Internet-Radios ab, ohne dass ein "),
      QStringLiteral("anderes Programm wie z.B. Winamp gestartet werden muss."),
      QString(),
      QStringLiteral("Wenn beim Klick auf \"DSL-Stream\" oder \"ISDN-Stream\" eine Fehlermeldung "),
      QStringLiteral("erscheint, konnte entweder keine Verbindung zum Server aufgebaut werden "),
      QStringLiteral("oder es gibt z.Z. keine Sendung."),
      QString(),
      QStringLiteral("Probleme und Fehler bitte mit einer kurzen Beschreibung auf www.davozazu.de im "),
      QStringLiteral("da-Vozazu-Support-Forum posten."),
      QStringLiteral("Auch Anregungen und Vorschläge für die weitere Entwicklung des Players sind "),
      QStringLiteral("dort willkommen."),
      QString(),
      QStringLiteral("-------"),
      QStringLiteral("Für die Inhalte der Sendungen wird keine Haftung unsererseits übernommen, "),
      QStringLiteral("dafür sind die Internetradios verantwortlich!"),
      QStringLiteral("Für Probleme wie Datenverlust, Abstürtze und Fehlfunktionen wird keine Haftung "),
      QStringLiteral("übernommen."),
      QStringLiteral("Gebrauch und Verwendung des Programms auf eigene Gefahr!!!"),
      QStringLiteral("-------"),
      QString(),
      QStringLiteral("daVozazu - der kleine Player für ein Internet-Radio,"),
      QStringLiteral("geschrieben vom daVozazu-Team."),
      QStringLiteral("www.davozazu.de"),
      QString(),
      QString(),
      QStringLiteral("Wiedergabe mit mpg123 (https://www.mpg123.de), FAAD2 (https://github.com/knik0/faad2), "
                     "Vorbis, Opus und FLAC (https://xiph.org), SDL2 (https://www.libsdl.org), "
                     "libcurl (https://curl.se) und KissFFT (https://github.com/mborgerding/kissfft); "
                     "Oberfläche mit Qt (https://www.qt.io)."),
      QStringLiteral("Chat mit der IRC-Komponente TDaveda von daVozazu (https://www.davozazu.de)."),
  };
}

QString AboutWindow::licenceText() {
  // Registered here as well, because this static function can run before any window is
  // constructed.
  Q_INIT_RESOURCE(web);
  QFile notices(QStringLiteral(":/web/licences.txt"));
  // An unreadable resource gives an empty string, not an error.
  return notices.open(QIODevice::ReadOnly) ? QString::fromUtf8(notices.readAll()) : QString();
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  // The banner and the licence notices live in the library's resources.
  Q_INIT_RESOURCE(web);
  setObjectName(QStringLiteral("f_about"));
  setWindowTitle(QStringLiteral("About...."));
  // This is only a first size (418 by 318); setUp() sets the final size once it knows the logo.
  setFixedSize(kWindowWidth, kLogoTop + kLogoStrip);

  banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("Image1"));
  banner->setGeometry(0, 0, 418, 84);
  banner->setAlignment(Qt::AlignCenter);
  banner->setPixmap(QPixmap(QStringLiteral(":/web/about-banner.png")));
  banner->setAccessibleName(QStringLiteral("daVozazu"));

  frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Panel1"));
  frame->setGeometry(0, 84, 418, 174);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  descriptionView = new QPlainTextEdit(frame);
  descriptionView->setObjectName(QStringLiteral("Memo1"));
  descriptionView->setGeometry(8, 6, 401, 105);
  descriptionView->setReadOnly(true);
  descriptionView->setUndoRedoEnabled(false);
  descriptionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette face = descriptionView->palette();
  // The text area takes the window's background colour, so it reads as part of the panel rather
  // than as an editor.
  face.setColor(QPalette::Base, palette().color(QPalette::Window));
  descriptionView->setPalette(face);
  descriptionView->setAccessibleName(QStringLiteral("Beschreibung"));

  // Each link label is right-aligned in a 239-wide strip that ends at x = 409, inside the frame's
  // 418 width.
  const auto link = [this](const char* name, int top) {
    auto* label = new LinkLabel(frame);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(170, top, 239, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  // The station link gets its text and target from the settings in setUp().
  stationLink = link("l_radiopage", 114);
  homepageLink = link("l_homepage", 132);
  homepageLink->setLink(QStringLiteral("daVozazu Homepage"), QUrl(kProgramHomepage));
  forumLink = link("l_forum", 150);
  forumLink->setLink(QStringLiteral("da-Vozazu-Support-Forum"), QUrl(kSupportForum));

  okButton = new QPushButton(QStringLiteral("daVozazu-Team"), frame);
  okButton->setObjectName(QStringLiteral("dxButton1"));
  okButton->setGeometry(8, 116, 140, 24);
  connect(okButton, &QPushButton::clicked, this, &AboutWindow::onOkClicked);
  licencesButton = new QPushButton(QStringLiteral("Lizenzen..."), frame);
  licencesButton->setObjectName(QStringLiteral("b_licences"));
  licencesButton->setGeometry(8, 144, 140, 24);
  connect(licencesButton, &QPushButton::clicked, this, &AboutWindow::onLicencesClicked);

  stationLogo = new QLabel(this);
  stationLogo->setObjectName(QStringLiteral("i_radiologo"));
  stationLogo->setAlignment(Qt::AlignCenter);

  // Must run after every widget above exists, because it fills them; centring comes afterwards so
  // that it uses the final height.
  setUp();
  centreOnScreen(this);
}

void AboutWindow::setUp() {
  // The logo at its own size, the window as high as it needs; a missing or
  // broken logo leaves its strip empty.
  QImageReader logo(ProgramFolder::file(QStringLiteral("kvrlg.jpg")));
  // The scaled size must be set before read(). For example, a logo of 836 by 300 is larger than
  // 418 by 240, and keeping its aspect ratio it becomes 418 by 150.
  if (const QSize size = logo.size(); size.width() > kMaxLogo.width() || size.height() > kMaxLogo.height())
    logo.setScaledSize(size.scaled(kMaxLogo, Qt::KeepAspectRatio));
  // A missing or unreadable file yields a null image of height 0, so the strip stays at 60 rows.
  const QImage picture = logo.read();
  stationLogo->setPixmap(QPixmap::fromImage(picture));
  // For example, a logo 150 rows high gives a strip of 150 and a window of 418 by 408.
  const int strip = std::max(kLogoStrip, picture.height());
  stationLogo->setGeometry(0, kLogoTop, kWindowWidth, strip);
  setFixedSize(kWindowWidth, kLogoTop + strip);
  const ProgramSettings config(ProgramFolder::path());
  const QString station = displayText(config.radioName());
  // fromUserInput turns a bare host name from the settings into a full URL.
  stationLink->setLink(station + QStringLiteral(" Homepage"), QUrl::fromUserInput(displayText(config.radioUrl())));
  stationLogo->setAccessibleName(station);
  descriptionView->setPlainText(descriptionLines().join(QLatin1Char('\n')));
}

void AboutWindow::onOkClicked() { emit creditsRequested(); }

void AboutWindow::onLicencesClicked() {
  // Finds the dialog by its object name among this window's children, so only one is ever made; as
  // a child it is deleted together with the window.
  auto* window = findChild<QDialog*>(QStringLiteral("licences"));
  if (!window) {
    window = new QDialog(this);
    window->setObjectName(QStringLiteral("licences"));
    window->setWindowTitle(QStringLiteral("Lizenzen"));
    window->resize(560, 420);
    auto* text = new QPlainTextEdit(licenceText(), window);
    text->setReadOnly(true);
    text->setAccessibleName(window->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
  }
  // Shown without modality, so the About window stays usable.
  window->show();
  window->raise();
}
