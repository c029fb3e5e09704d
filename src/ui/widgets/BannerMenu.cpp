/*
 * Draws a popup menu with a gradient bar along its left edge, made room for by a left contents
 * margin. The banner text is written upwards inside the bar, in the largest size that fits, chosen
 * again on every paint.
 */
#include "BannerMenu.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int kBarWidth = 15;
// Room kept free at both ends of the bar.
constexpr int kTextInset = 4;

}  // namespace

BannerMenu::BannerMenu(QWidget* parent) : QMenu(parent) { setContentsMargins(kBarWidth, 0, 0, 0); }

void BannerMenu::setBannerText(const QString& text) {
  banner_ = text;
  update();
}

std::optional<QFont> BannerMenu::bannerFont(const QString& text, int barLength) {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setItalic(true);
  for (int pixels = 11; pixels >= 7; --pixels) {
    font.setPixelSize(pixels);
    // The text must fit the bar length less both insets: on a 200-pixel-high menu, 192 pixels,
    // trying sizes 11 down to 7.
    if (QFontMetrics(font).horizontalAdvance(text) <= barLength - 2 * kTextInset) return font;
  }
  return std::nullopt;
}

void BannerMenu::paintEvent(QPaintEvent* event) {
  QMenu::paintEvent(event);
  QPainter painter(this);
  const QRect bar(0, 0, kBarWidth, height());
  QLinearGradient gradient(0, height(), 0, 0);
  gradient.setColorAt(0, QColor(192, 220, 192));  // money green
  gradient.setColorAt(1, QColor(166, 202, 240));  // sky blue
  painter.fillRect(bar, gradient);
  const std::optional<QFont> font = bannerFont(banner_, height());
  if (!font) return;
  painter.setFont(*font);
  painter.setPen(Qt::white);
  // With the origin moved to the bottom left and turned by -90 degrees, x runs up the bar, so the
  // text rect's width is the menu height.
  painter.translate(0, height());
  painter.rotate(-90);
  painter.drawText(QRect(kTextInset, 0, height() - 2 * kTextInset, kBarWidth), Qt::AlignLeft | Qt::AlignVCenter,
                   banner_);
}
