#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Copies what the user's folder lacks; files the user has are never touched.
void fillMissing(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + '/' + QDir(from).relativeFilePath(source);
    if (QFileInfo::exists(target)) continue;
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(source, target);
    // kvconfig.ini will hold the chat proxy password.
    if (QFileInfo(target).fileName() == QLatin1String("kvconfig.ini"))
      QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

}  // namespace

ProgramFolderSources ProgramFolder::currentSources() {
  ProgramFolderSources sources;
  sources.homeOverride = qEnvironmentVariable("DAVOZAZU_HOME");
  sources.executableDir = QCoreApplication::applicationDirPath();
  sources.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  sources.installedDefaults = QDir(sources.executableDir).absoluteFilePath(QStringLiteral("../share/davozazu"));
  return sources;
}

QString ProgramFolder::resolve(const ProgramFolderSources& sources) {
  if (!sources.homeOverride.isEmpty()) return QDir(sources.homeOverride).absolutePath();
  const QString exeDir = QDir(sources.executableDir).absolutePath();
  // A writable folder of an installed program (root running /usr/bin) is
  // not a portable installation: the installed defaults tell them apart.
  const bool installed = QFileInfo(sources.installedDefaults).isDir();
  if (QFileInfo::exists(exeDir + QStringLiteral("/kvconfig.ini")) || (QFileInfo(exeDir).isWritable() && !installed))
    return exeDir;
  const QString userDir = QDir(sources.configHome).absoluteFilePath(QStringLiteral("davozazu"));
  if (installed)
    fillMissing(sources.installedDefaults, userDir);
  else
    QDir().mkpath(userDir);
  return userDir;
}

const QString& ProgramFolder::path() {
  static const QString folder = resolve(currentSources());
  return folder;
}

QString ProgramFolder::file(const QString& name) { return path() + '/' + name; }
