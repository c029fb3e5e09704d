/*
 * Holds the main window's design as one constant table: designLayout hands it out whole,
 * designControl finds one entry by its exact name, and designSkinControls copies names, places and
 * label fonts into the form the skin loader takes.
 */
#include "DesignLayout.h"

#include <QtGlobal>

namespace {

// Each style gives its size either in points or in pixels, the other being 0: the time uses 19
// pixels, status and progress 8 points.
constexpr DesignLabel kTimeLabel{"Verdana", 0, 19, 50420, Qt::AlignRight};
constexpr DesignLabel kStatusLabel{"Courier New", 8, 0, 16765817, Qt::AlignRight};
constexpr DesignLabel kProgressLabel{"Courier New", 8, 0, 57343, Qt::AlignLeft};

// i_skin covers the whole 300 by 110 client area, the size kDesignClientSize names, and comes
// first, so every later control lies on top of it.
constexpr DesignControl kDesignLayout[] = {
    {"i_skin", {0, 0, 300, 110}, {}, ""},
    {"l_time", {10, 6, 90, 23}, kTimeLabel, "Abspiel-Zeit"},
    {"l_status", {9, 27, 90, 17}, kStatusLabel, ""},
    {"l_progress", {104, 27, 70, 14}, kProgressLabel, ""},
    {"p_info", {102, 7, 183, 17}, {}, "Stream-Info [ Doppelklick für erweiterte Infos ]"},
    {"p_spec", {4, 45, 96, 25}, {}, "..:Visu:..  [ Doppelklick zum Ändern ]"},
    {"b_vol", {101, 45, 101, 12}, {}, "Lautstärke"},
    {"b_play", {16, 74, 20, 22}, {}, "Play"},
    {"b_pause", {40, 74, 20, 22}, {}, "Pause"},
    {"b_stop", {64, 74, 22, 22}, {}, "Stopp - Verbindung unterbrechen"},
    {"b_cfg", {92, 74, 25, 22}, {}, "Konfiguration / Einstellungen"},
    {"b_info", {120, 74, 22, 22}, {}, "Info"},
    {"b_dsl", {206, 47, 82, 14}, {}, "DSL-Stream abspielen"},
    {"b_isdn", {206, 61, 82, 14}, {}, "ISDN / MODEM - Stream abspielen"},
    {"b_chat", {206, 75, 82, 13}, {}, "Chat"},
    {"b_aktuelles", {206, 88, 82, 13}, {}, "Aktuelle Inhalte des Radios"},
    {"b_close", {286, 3, 9, 10}, {}, "Fenster schließen"},
};

}  // namespace

QFont DesignLabel::font() const {
  QFont f(QString::fromLatin1(family));
  // A pixel size above 0 takes precedence; otherwise the point size is used.
  if (pixelSize > 0)
    f.setPixelSize(pixelSize);
  else
    f.setPointSize(pointSize);
  return f;
}

std::span<const DesignControl> designLayout() { return kDesignLayout; }

const DesignControl& designControl(std::string_view name) {
  for (const DesignControl& c : kDesignLayout)
    if (name == c.name) return c;
  // qFatal does not return, so an unknown name never yields a control; the comparison is
  // case-sensitive.
  qFatal("the main window has no control %.*s", int(name.size()), name.data());
}

QList<SkinControl> designSkinControls() {
  QList<SkinControl> controls;
  for (const DesignControl& c : kDesignLayout) {
    SkinControl control{c.name, c.geometry, {}};
    // Controls without a label keep an empty font.
    if (c.label) control.font = c.label->skinFont();
    controls.append(control);
  }
  return controls;
}
