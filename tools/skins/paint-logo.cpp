// Paints the demo station's logo kvrlg.jpg, the picture at the bottom of
// the about window (418 x 60): a mast sending waves, the station's name
// and a slogan on a dark band; and the about window's own banner (418 x 84)
// with the program's name.
//   davozazu-paint-logo <file.jpg>
//   davozazu-paint-logo --about-banner <file.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

constexpr QSize kLogoSize{418, 60};

void paintMast(QPainter& p, QPointF foot, const QColor& ink) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF top = foot - QPointF(0, 34);
  p.drawLine(foot + QPointF(-9, 0), top);
  p.drawLine(foot + QPointF(9, 0), top);
  p.drawLine(foot + QPointF(-5.5, -12), foot + QPointF(5.5, -12));
  p.drawLine(foot + QPointF(-3, -22), foot + QPointF(3, -22));
  p.setBrush(ink);
  p.drawEllipse(top, 2.6, 2.6);
  // Waves to both sides of the tip, fading outwards.
  p.setBrush(Qt::NoBrush);
  for (int i = 1; i <= 3; ++i) {
    QColor wave = ink;
    wave.setAlphaF(1.0 - 0.25 * i);
    p.setPen(QPen(wave, 2.0, Qt::SolidLine, Qt::RoundCap));
    const qreal r = 6.0 * i;
    const QRectF around(top.x() - r, top.y() - r, 2 * r, 2 * r);
    p.drawArc(around, -40 * 16, 80 * 16);
    p.drawArc(around, 140 * 16, 80 * 16);
  }
  p.restore();
}

QImage paintLogo() {
  QImage logo(kLogoSize, QImage::Format_RGB32);
  QPainter p(&logo);
  QLinearGradient band(0, 0, kLogoSize.width(), 0);
  band.setColorAt(0, QColor(16, 28, 60));
  band.setColorAt(1, QColor(18, 96, 112));
  p.fillRect(logo.rect(), band);
  p.fillRect(QRect(0, kLogoSize.height() - 3, kLogoSize.width(), 3), QColor(240, 196, 84));

  const QColor ink(240, 196, 84);
  paintMast(p, QPointF(34, 50), ink);

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(26);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(68, 4, 340, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Demo-Radio"));

  QFont slogan(QStringLiteral("DejaVu Sans"));
  slogan.setPixelSize(12);
  slogan.setItalic(true);
  p.setFont(slogan);
  p.setPen(QColor(200, 220, 235));
  p.drawText(QRect(70, 34, 340, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Musik im Netz, rund um die Uhr"));
  p.end();
  return logo;
}

// The program's banner at the top of the about window.
QImage paintAboutBanner() {
  const QSize size(418, 84);
  QImage banner(size, QImage::Format_RGB32);
  QPainter p(&banner);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(255, 251, 240));  // cream
  sky.setColorAt(1, QColor(166, 202, 240));  // sky blue
  p.fillRect(banner.rect(), sky);
  paintMast(p, QPointF(46, 72), QColor(16, 28, 60));

  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(16, 28, 60));
  p.drawText(QRect(84, 6, 320, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("daVozazu"));
  QFont line(QStringLiteral("DejaVu Sans"));
  line.setPixelSize(13);
  line.setItalic(true);
  p.setFont(line);
  p.setPen(QColor(18, 70, 112));
  p.drawText(QRect(86, 52, 320, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Internet-Radio, Chat und Aktuelles"));
  p.end();
  return banner;
}

}  // namespace

int main(int argc, char** argv) {
  // Painting needs fonts, not a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool banner = argc == 3 && QByteArray(argv[1]) == "--about-banner";
  if (argc != 2 && !banner) {
    QTextStream(stderr) << "usage: davozazu-paint-logo <file.jpg>\n"
                           "       davozazu-paint-logo --about-banner <file.png>\n";
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[argc - 1]);
  if (!(banner ? paintAboutBanner().save(path, "PNG") : paintLogo().save(path, "JPG", 92))) {
    QTextStream(stderr) << "cannot write " << path << "\n";
    return 1;
  }
  return 0;
}
