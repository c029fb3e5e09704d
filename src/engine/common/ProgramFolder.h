// The program folder holds kvconfig.ini, kvurls.ini, skins/ and kvrlg.jpg.
// It is $DAVOZAZU_HOME when set; else the executable's folder when it holds
// kvconfig.ini or is writable without installed defaults beside it (a
// portable installation); else
// $XDG_CONFIG_HOME/davozazu, filled on first start from the installed
// defaults in <prefix>/share/davozazu.
#pragma once

#include <QString>

struct ProgramFolderSources {
  QString homeOverride;  // $DAVOZAZU_HOME
  QString executableDir;
  QString configHome;  // $XDG_CONFIG_HOME or ~/.config
  QString installedDefaults;
};

class ProgramFolder {
 public:
  // The sources of the running process.
  static ProgramFolderSources currentSources();
  // Decides the folder, filling the per-user folder from the installed
  // defaults where files are missing. Returns the folder path.
  static QString resolve(const ProgramFolderSources& sources);
  // resolve(currentSources()), decided once per process.
  static const QString& path();
  // path() + "/" + name
  static QString file(const QString& name);
};
