// The player's command line: --help and --version answer without a
// display, Qt's own options pass through to QApplication, anything else is
// refused with the usage. Read before Qt starts, which aborts the process
// when it cannot reach a display.
#pragma once

#include <string>

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  std::string error;     // why the line was refused
  std::string display;   // Qt's -display option, "" when not given
  std::string platform;  // Qt's -platform option, "" when not given
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text --help prints.
std::string usageText();
std::string versionText();
// What the player says, in German and in English, when it finds no display.
std::string noDisplayText();

// Whether the platform Qt will use is X11 (QT_QPA_PLATFORM or -platform
// unset or "xcb") and its display cannot be reached; display as for
// xcb_connect ("" = $DISPLAY).
bool x11DisplayMissing(const std::string& platform, const std::string& display);
