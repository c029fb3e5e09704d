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
const QString kSupportForum = kProgramHomepage + QStringLiteral("forum/");

// The window is this wide; the logo's strip at its bottom is at least
// kLogoStrip high and grows with a taller logo. A logo larger than
// kMaxLogo is scaled down to it, so that the window stays on the screen.
constexpr int kWindowWidth = 418;
constexpr int kLogoTop = 258;
constexpr int kLogoStrip = 60;
constexpr QSize kMaxLogo(kWindowWidth, 240);

}  // namespace

QStringList AboutWindow::DescriptionLines() {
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

QString AboutWindow::LicenceText() {
  Q_INIT_RESOURCE(web);
  QFile notices(QStringLiteral(":/web/licences.txt"));
  return notices.open(QIODevice::ReadOnly) ? QString::fromUtf8(notices.readAll()) : QString();
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  // The banner and the licence notices live in the library's resources.
  Q_INIT_RESOURCE(web);
  setObjectName(QStringLiteral("f_about"));
  setWindowTitle(QStringLiteral("About...."));
  setFixedSize(kWindowWidth, kLogoTop + kLogoStrip);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 418, 84);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(QPixmap(QStringLiteral(":/web/about-banner.png")));
  Image1->setAccessibleName(QStringLiteral("daVozazu"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 84, 418, 174);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Memo1 = new QPlainTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 6, 401, 105);
  Memo1->setReadOnly(true);
  Memo1->setUndoRedoEnabled(false);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette face = Memo1->palette();
  face.setColor(QPalette::Base, palette().color(QPalette::Window));
  Memo1->setPalette(face);
  Memo1->setAccessibleName(QStringLiteral("Beschreibung"));

  const auto link = [this](const char* name, int top) {
    auto* label = new LinkLabel(Panel1);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(170, top, 239, 18);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
  };
  l_radiopage = link("l_radiopage", 114);
  l_homepage = link("l_homepage", 132);
  l_homepage->SetLink(QStringLiteral("daVozazu Homepage"), QUrl(kProgramHomepage));
  l_forum = link("l_forum", 150);
  l_forum->SetLink(QStringLiteral("da-Vozazu-Support-Forum"), QUrl(kSupportForum));

  dxButton1 = new QPushButton(QStringLiteral("daVozazu-Team"), Panel1);
  dxButton1->setObjectName(QStringLiteral("dxButton1"));
  dxButton1->setGeometry(8, 116, 140, 24);
  connect(dxButton1, &QPushButton::clicked, this, &AboutWindow::dxButton1Click);
  b_licences = new QPushButton(QStringLiteral("Lizenzen..."), Panel1);
  b_licences->setObjectName(QStringLiteral("b_licences"));
  b_licences->setGeometry(8, 144, 140, 24);
  connect(b_licences, &QPushButton::clicked, this, &AboutWindow::b_licencesClick);

  i_radiologo = new QLabel(this);
  i_radiologo->setObjectName(QStringLiteral("i_radiologo"));
  i_radiologo->setAlignment(Qt::AlignCenter);

  FormCreate();
  CentreOnScreen(this);
}

void AboutWindow::FormCreate() {
  // The logo at its own size, the window as high as it needs; a missing or
  // broken logo leaves its strip empty.
  QImageReader logo(ProgramFolder::file(QStringLiteral("kvrlg.jpg")));
  if (const QSize size = logo.size(); size.width() > kMaxLogo.width() || size.height() > kMaxLogo.height())
    logo.setScaledSize(size.scaled(kMaxLogo, Qt::KeepAspectRatio));
  const QImage picture = logo.read();
  i_radiologo->setPixmap(QPixmap::fromImage(picture));
  const int strip = std::max(kLogoStrip, picture.height());
  i_radiologo->setGeometry(0, kLogoTop, kWindowWidth, strip);
  setFixedSize(kWindowWidth, kLogoTop + strip);
  const ProgramSettings config(ProgramFolder::path());
  const QString station = displayText(config.radioName());
  l_radiopage->SetLink(station + QStringLiteral(" Homepage"), QUrl::fromUserInput(displayText(config.radioUrl())));
  i_radiologo->setAccessibleName(station);
  Memo1->setPlainText(DescriptionLines().join(QLatin1Char('\n')));
}

void AboutWindow::dxButton1Click() { emit CreditsRequested(); }

void AboutWindow::b_licencesClick() {
  auto* window = findChild<QDialog*>(QStringLiteral("licences"));
  if (!window) {
    window = new QDialog(this);
    window->setObjectName(QStringLiteral("licences"));
    window->setWindowTitle(QStringLiteral("Lizenzen"));
    window->resize(560, 420);
    auto* text = new QPlainTextEdit(LicenceText(), window);
    text->setReadOnly(true);
    text->setAccessibleName(window->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
  }
  window->show();
  window->raise();
}
