/*
 * Builds a fixed-size frameless splash window that stays on top: a painted picture above a
 * one-line text panel, centred on the primary screen. It starts fully transparent, so nothing
 * shows until fadeIn() raises the opacity; fadeOut() lowers it again and then hides the window.
 * Both fades block the caller until they finish.
 */
#include "SplashWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// Paints the picture at the size of the label that shows it (462 by 245): a dark vertical
// gradient, five green arcs and two lines of text.
QPixmap splashPicture() {
  QPixmap picture(462, 245);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, picture.height());
  sky.setColorAt(0, QColor(30, 40, 72));
  sky.setColorAt(1, QColor(8, 10, 20));
  painter.fillRect(picture.rect(), sky);
  // sound waves
  for (int ring = 0; ring < 5; ++ring) {
    painter.setPen(QPen(QColor(0, 255, 0, 200 - ring * 35), 3));
    const int r = 30 + ring * 22;
    // Angles are in sixteenths of a degree, so each arc spans from -50 to +50 degrees around (70,
    // 122) and opens to the right; the radii are 30, 52, 74, 96 and 118, and the alpha falls from
    // 200 to 60.
    painter.drawArc(QRect(70 - r, 122 - r, 2 * r, 2 * r), -50 * 16, 100 * 16);
  }
  QFont title(QStringLiteral("Verdana"));
  title.setPixelSize(52);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(230, 236, 250));
  painter.drawText(QRect(150, 60, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("daVozazu"));
  QFont subtitle(QStringLiteral("Verdana"));
  subtitle.setPixelSize(16);
  painter.setFont(subtitle);
  painter.setPen(QColor(166, 202, 240));
  painter.drawText(QRect(154, 128, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Internet-Radio-Player"));
  return picture;
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("f_splash"));
  setWindowTitle(QStringLiteral("Lade..."));
  // The picture's 245 rows plus the 26-row panel below it give the height of 271.
  setFixedSize(462, 271);
  // Starts invisible so that fadeIn() begins at zero.
  setWindowOpacity(0);

  picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setAccessibleName(QStringLiteral("daVozazu"));
  picture->setGeometry(0, 0, 462, 245);
  picture->setPixmap(splashPicture());

  textPanel = new QLabel(this);
  textPanel->setObjectName(QStringLiteral("Panel1"));
  textPanel->setGeometry(0, 245, 462, 26);
  textPanel->setTextFormat(Qt::PlainText);
  textPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  textPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  textPanel->setFont(QFont(QStringLiteral("Verdana"), 8));
  textPanel->setAutoFillBackground(true);
  QPalette sky = textPanel->palette();
  sky.setColor(QPalette::Window, QColor(166, 202, 240));
  sky.setColor(QPalette::WindowText, Qt::black);
  textPanel->setPalette(sky);
  textPanel->setText(QStringLiteral(" Lade daVozazu"));

  // Moves the window's centre onto the screen's centre; without a primary screen it stays where it
  // is.
  if (const QScreen* screen = QApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void SplashWindow::fadeIn() {
  // 256 steps from 0 to 1, each repainted at once, so the fade runs inside this call.
  for (int alpha = 0; alpha <= 255; ++alpha) {
    setWindowOpacity(alpha / 255.0);
    repaint();
  }
}

void SplashWindow::fadeOut() {
  for (int alpha = 255; alpha >= 0; --alpha) {
    setWindowOpacity(alpha / 255.0);
    repaint();
  }
  // At opacity 0 the window is already invisible; hiding it removes it as well.
  hide();
}
