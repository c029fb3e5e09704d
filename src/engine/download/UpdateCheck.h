// The update check's rules, apart from its window: the installation ID,
// the request and what an answer means.
#pragma once

#include <QByteArray>

// A new installation ID: the MD5 of a random seven-digit number and facts
// of this machine and session, as 16 lower-case hexadecimal digits.
QByteArray makeUpdateId();

// The update server's base address: DAVOZAZU_UPDATE_URL when set, else
// the one this build was made for (empty by default: no check at all).
QByteArray updateServer();
// The address of the check for this installation and version.
QByteArray updateRequestUrl(const QByteArray& server, const QByteArray& updateId, const QByteArray& version);

// Whether an answer is one of the update server's: a success (2xx) in
// plain text. An error page, a portal's login page or any other HTML is
// no answer, whatever it says.
bool isUpdateServerAnswer(long status, const QByteArray& contentType, const QByteArray& body);

enum class UpdateAnswer {
  Message,  // a notice of the server: shown as it is
  Notice,   // a newer version exists: the notice window
  Nothing,
};
// What the answer `result` asks for when the notice is muted for
// `mutedVersion` and this is `version`.
UpdateAnswer evaluateUpdateAnswer(const QByteArray& result, const QByteArray& mutedVersion, const QByteArray& version);
