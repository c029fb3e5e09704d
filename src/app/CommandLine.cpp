/*
 * Reads the command line in a plain loop before Qt starts. It accepts only help, version and the
 * listed Qt options, and keeps the -display and -platform values for the display check.
 * x11DisplayMissing() uses the same platform choice to decide whether to probe the X server with a
 * test connection.
 */
#include "CommandLine.h"

#include "Version.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

// Options QApplication reads itself; the ones with a value take the next
// argument. The session manager restarts the player with -session <id>.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue{
    "display",     "platform",     "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "geometry",           "title",         "name",   "session",
    "style",       "stylesheet"};
// Qt options without a value; they are skipped without consuming the next argument.
constexpr std::array<std::string_view, 4> kQtFlags{"reverse", "nograb", "dograb", "sync"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view known : names)
    if (known == name) return true;
  return false;
}

CommandLine refuse(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Refuse;
  line.error = std::move(error);
  return line;
}

}  // namespace

// Scans left to right and stops at the first help or version option, or at the first refused
// argument. For example, "-display :1 -h" gives Help, "foo -h" is refused as an unexpected
// argument, and a lone "-" is refused because it is shorter than two characters.
CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (argument == "-V" || argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    if (argument.size() < 2 || argument[0] != '-')
      return refuse("unerwartetes Argument \"" + std::string(argument) + "\"");
    // Qt takes its options with one dash or two.
    const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    if (contains(kQtFlags, name)) continue;
    if (!contains(kQtOptionsWithValue, name)) return refuse("unbekannte Option \"" + std::string(argument) + "\"");
    if (i + 1 >= argc) return refuse("Option \"" + std::string(argument) + "\" braucht einen Wert");
    // The next argument is taken as the value whatever it looks like, so "-style -h" sets the
    // style to "-h". A repeated -display or -platform keeps its last value; the values of the
    // other options are only skipped.
    const std::string value = argv[++i];
    if (name == "display") line.display = value;
    if (name == "platform") line.platform = value;
  }
  return line;
}

std::string usageText() {
  return "Aufruf: davozazu [OPTION]\n"
         "Internet-Radio-Player mit Chat für einen Sender.\n"
         "\n"
         "  -h, --help      diese Hilfe zeigen und beenden\n"
         "  -V, --version   die Version zeigen und beenden\n"
         "\n"
         "Die Optionen von Qt (-display, -platform, -session, -style ...) gelten auch.\n"
         "\n"
         "Der Programmordner mit kvconfig.ini, kvurls.ini, skins/ und kvrlg.jpg ist\n"
         "$DAVOZAZU_HOME, sonst ~/.config/davozazu (beim ersten Start aus den\n"
         "installierten Vorgaben gefüllt).\n";
}

std::string versionText() { return "daVozazu " DAVOZAZU_VERSION "\n"; }

std::string noDisplayText() {
  return "daVozazu: Keine grafische Anzeige erreichbar (DISPLAY ist nicht gesetzt oder der X-Server antwortet nicht).\n"
         "daVozazu: cannot open a display (DISPLAY is not set or its X server does not answer).\n";
}

// -platform outranks QT_QPA_PLATFORM. With neither set, a non-empty WAYLAND_DISPLAY gives false. A
// choice not starting with "xcb", such as "offscreen", also gives false. Otherwise a real
// connection is tried, to $DISPLAY when display is empty.
bool x11DisplayMissing(const std::string& platform, const std::string& display) {
  const char* environment = std::getenv("QT_QPA_PLATFORM");
  const std::string_view chosen = !platform.empty() ? std::string_view(platform)
                                  : environment     ? std::string_view(environment)
                                                    : std::string_view();
  if (chosen.empty()) {
    // Without a choice Qt takes a Wayland session's own display.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return false;
  } else if (!chosen.starts_with("xcb")) {
    return false;
  }
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool missing = xcb_connection_has_error(connection) != 0;
  // xcb_connect returns a connection object even when it fails, so the object is freed in both
  // cases.
  xcb_disconnect(connection);
  return missing;
}
