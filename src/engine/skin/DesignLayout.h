// The main window's controls as the window is built, before a skin moves
// them: their names, places, label fonts and hints. The window, the skin
// painter and the benchmarks all take the design from here.
#pragma once

#include "Skin.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <optional>
#include <span>
#include <string_view>

struct DesignLabel {
  const char* family;
  int pointSize;            // 0 when the size is given in pixels
  int pixelSize;            // 0 when the size is given in points
  int color;                // skin colour number, red in the lowest byte
  Qt::Alignment alignment;  // horizontal; the text is centred vertically

  QFont font() const;
  SkinFont skinFont() const { return {font(), colorFromNumber(color)}; }
};

struct DesignControl {
  const char* name;
  QRect geometry;
  std::optional<DesignLabel> label;  // labels only
  const char* hint;                  // tooltip in UTF-8, empty for none

  QString hintText() const { return QString::fromUtf8(hint); }
};

// The window's client size without a skin, the size of the design picture.
inline constexpr QSize kDesignClientSize{300, 110};

// Every control a layout section can address, i_skin first, in the order in
// which they lie over each other (later ones on top).
std::span<const DesignControl> designLayout();

// The control of that exact name; asking for one that does not exist is a
// programming error and ends the program.
const DesignControl& designControl(std::string_view name);

// The design as the skin loader takes it.
QList<SkinControl> designSkinControls();
