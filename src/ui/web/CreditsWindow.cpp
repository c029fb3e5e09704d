/*
 * Builds a fixed-size tool window with two side-by-side columns, separated by a sunken vertical
 * line. Each column holds a raised header, a drawn picture, a wrapped plain-text description and a
 * link label. Each column's child geometries are set from its left offset (0 or 282). The
 * background is repainted on every paint event as a vertical gradient, and the whole window is
 * drawn partly transparent.
 */
#include "CreditsWindow.h"

#include "LinkLabel.h"
#include "WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A drawn picture for a column: a loudspeaker for the player, speech
// bubbles for the chat.
QPixmap drawPicture(bool chat) {
  // The pixmap matches the 96x96 label that column puts it in; the transparent fill lets the
  // gradient show around the shapes.
  QPixmap picture(96, 96);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(16, 28, 60), 3));
  if (!chat) {
    p.setBrush(QColor(166, 202, 240));
    QPainterPath speaker;
    speaker.moveTo(18, 38);
    speaker.lineTo(34, 38);
    speaker.lineTo(54, 20);
    speaker.lineTo(54, 76);
    speaker.lineTo(34, 58);
    speaker.lineTo(18, 58);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    // Draws arcs of radius 12, 20 and 28 around (54, 48), the speaker's front edge; angles are in
    // sixteenths of a degree, so the arc starts at -45 degrees and spans 90, opening to the right.
    for (int r = 12; r <= 28; r += 8) p.drawArc(QRectF(54 - r, 48 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
  } else {
    p.setBrush(QColor(192, 220, 192));
    p.drawRoundedRect(QRectF(8, 14, 56, 36), 10, 10);
    p.setBrush(QColor(255, 251, 240));
    p.drawRoundedRect(QRectF(32, 44, 56, 36), 10, 10);
  }
  return picture;
}

void column(QWidget* parent, int left, const QString& title, bool chat, const QString& text) {
  auto* header = new QLabel(title, parent);
  // The column's parts share its 265-pixel span from 8 to 273: the picture takes 8 to 104, the
  // text starts at 112 with width 161 and so also ends at 273.
  header->setGeometry(left + 8, 8, 265, 26);
  header->setTextFormat(Qt::PlainText);
  header->setAlignment(Qt::AlignCenter);
  header->setFont(QFont(QStringLiteral("Verdana"), 9, QFont::Bold));
  header->setAutoFillBackground(true);
  QPalette cream = header->palette();
  cream.setColor(QPalette::Window, QColor(255, 251, 240));
  header->setPalette(cream);
  header->setFrameStyle(QFrame::Panel | QFrame::Raised);

  auto* picture = new QLabel(parent);
  picture->setGeometry(left + 8, 42, 96, 96);
  picture->setPixmap(drawPicture(chat));
  picture->setAccessibleName(title);

  auto* about = new QLabel(text, parent);
  about->setGeometry(left + 112, 42, 161, 190);
  about->setTextFormat(Qt::PlainText);
  about->setWordWrap(true);
  about->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* link = new LinkLabel(parent);
  link->setGeometry(left + 8, 250, 265, 20);
  link->setAlignment(Qt::AlignCenter);
  link->setLink(QStringLiteral("www.davozazu.de"), QUrl(QStringLiteral("http://www.davozazu.de/")));
}

}  // namespace

CreditsWindow::CreditsWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("f_bilder"));
  setWindowTitle(QStringLiteral("daVozazu-Team"));
  setFixedSize(562, 286);
  centreOnScreen(this);
  // 235 of 255, so the window is about 92 percent opaque.
  setWindowOpacity(235 / 255.0);

  column(this, 0, QStringLiteral("Player"), false,
         QStringLiteral("Spielt den Stream des Radios, zeigt Titel, Bitrate und Spektrum und trägt die Skins.\n\n"
                        "Steht auf Qt, mpg123, FAAD2, Vorbis, Opus, FLAC, SDL2, libcurl und KissFFT."));
  auto* divider = new QFrame(this);
  divider->setGeometry(280, 8, 2, 270);
  divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  // The second column starts at 282, just past the 2-pixel divider at 280 and 281; its contents
  // end at 282 + 273 = 555, inside the 562-pixel width.
  column(this, 282, QStringLiteral("Chat und Web"), true,
         QStringLiteral("Der IRC-Chat mit der Komponente TDaveda, die aktuellen Links des Radios, das "
                        "Update der Links und der Update-Hinweis.\n\nSteht auf Qt und libcurl."));
}

void CreditsWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient is built from the current height on each paint, so it always spans the window top
  // to bottom.
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor(255, 251, 240));  // cream
  background.setColorAt(1, QColor(166, 202, 240));  // sky blue
  painter.fillRect(rect(), background);
}
