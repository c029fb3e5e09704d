// A popup menu with a 15-pixel vertical bar at its left (money green to sky
// blue) carrying a text written upwards in bold italic Arial.
#pragma once

#include <QFont>
#include <QMenu>
#include <optional>

class BannerMenu : public QMenu {
  Q_OBJECT

 public:
  explicit BannerMenu(QWidget* parent);
  void setBannerText(const QString& text);
  QString bannerText() const { return banner_; }

  // The font the banner text is drawn in along a bar of the given length:
  // 11 pixels high, smaller down to 7 pixels where the text would not fit;
  // nullopt when it fits in none of them, and the bar stays without text.
  static std::optional<QFont> bannerFont(const QString& text, int barLength);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString banner_;
};
