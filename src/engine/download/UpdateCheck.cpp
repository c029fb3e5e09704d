/*
 * The update check's building blocks: a hashed installation ID made from random digits, the local
 * time and facts of this machine and user; the server's base address, taken from the environment
 * or the build; the request address; and two tests of the reply. isUpdateServerAnswer judges the
 * HTTP response as a whole, and only an accepted body then goes to evaluateUpdateAnswer, which
 * decides what to show.
 */
#include "UpdateCheck.h"

#include "Version.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QVersionNumber>
#include <pwd.h>
#include <unistd.h>

namespace {

QByteArray loginName() {
  // getpwuid gives null when the user ID has no password entry; then the USER variable is used,
  // which may be empty.
  if (const passwd* user = getpwuid(getuid())) return user->pw_name;
  return qgetenv("USER");
}

// "major.minor" of the kernel.
QByteArray kernelVersion() {
  // QVersionNumber::fromString parses only the leading numeric part, so a kernel string with a
  // suffix after "major.minor.patch" still yields "major.minor".
  const QVersionNumber version = QVersionNumber::fromString(QSysInfo::kernelVersion());
  return QByteArray::number(version.majorVersion()) + '.' + QByteArray::number(version.minorVersion());
}

QByteArray cpuModelName() {
  QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
  // When /proc/cpuinfo cannot be opened, or has no "model name" line, the CPU architecture name is
  // used instead.
  if (!cpuinfo.open(QIODevice::ReadOnly)) return QSysInfo::currentCpuArchitecture().toUtf8();
  while (!cpuinfo.atEnd()) {
    const QByteArray line = cpuinfo.readLine();
    // The first matching line wins; "model name\t: Some CPU\n" gives "Some CPU", the text after
    // the colon with its blanks and newline trimmed.
    if (line.startsWith("model name")) return line.mid(line.indexOf(':') + 1).trimmed();
  }
  return QSysInfo::currentCpuArchitecture().toUtf8();
}

}  // namespace

QByteArray makeUpdateId() {
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  // bounded(9999999) yields 0 to 9999998, padded to seven digits, so 42 becomes "0000042".
  QByteArray text = QByteArray::number(QRandomGenerator::global()->bounded(9999999)).rightJustified(7, '0');
  text += (locale.toString(now.date(), QLocale::ShortFormat) + ' ' + locale.toString(now.time(), QLocale::LongFormat))
              .toUtf8();
  const QByteArray login = loginName(), cpu = cpuModelName();
  text += QSysInfo::machineHostName().toUtf8() + login + login + kernelVersion() + QSysInfo::kernelType().toUtf8() +
          cpu + cpu + QDir::tempPath().toUtf8();
  // The MD5 digest is 32 hexadecimal digits; only the first 16 are kept.
  return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(16);
}

QByteArray updateServer() {
  const QByteArray server = qgetenv("DAVOZAZU_UPDATE_URL");
  return server.isEmpty() ? QByteArray(DAVOZAZU_UPDATE_SERVER) : server;
}

QByteArray updateRequestUrl(const QByteArray& server, const QByteArray& updateId, const QByteArray& version) {
  QByteArray base = server;
  while (base.endsWith('/')) base.chop(1);
  return base + "/software/kvpl/update.php?id=" + updateId + "&ver=" + version;
}

bool isUpdateServerAnswer(long status, const QByteArray& contentType, const QByteArray& body) {
  if (status < 200 || status > 299) return false;
  // Parameters are dropped before comparing, so "Text/Plain; charset=utf-8" counts as
  // "text/plain"; a missing Content-Type is accepted.
  const QByteArray type = contentType.split(';').first().trimmed().toLower();
  if (!type.isEmpty() && type != "text/plain") return false;
  // Only the first 512 bytes after leading whitespace are searched, in lower case, so the markers
  // match in any case.
  const QByteArray start = body.trimmed().left(512).toLower();
  for (const char* marker : {"<!doctype", "<html", "<head", "<body", "<?xml"})
    if (start.contains(marker)) return false;
  return true;
}

UpdateAnswer evaluateUpdateAnswer(const QByteArray& result, const QByteArray& mutedVersion, const QByteArray& version) {
  // A body longer than one byte is a server message. Of the shorter bodies, only "0" means a newer
  // version, and then only when the notice is not muted for this version; an empty body or any
  // other single byte means nothing.
  if (result.size() > 1) return UpdateAnswer::Message;
  if (result == "0" && mutedVersion != version) return UpdateAnswer::Notice;
  return UpdateAnswer::Nothing;
}
