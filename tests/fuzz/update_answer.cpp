// The download component fetching from a server that answers anything, as
// the update check does: every answer ends the download (no hang), a
// success holds the whole body (to a string or a file) and the progress
// never passes the announced size; the update check's reading of the
// answer and its text for the message box take any bytes.
//
// Input: one byte (bit 0: to a file, bit 1: binary data, bit 2: with a
// progress handler), then the server's whole answer.
#include <QFile>
#include <cstdint>

#include "DisplayText.h"
#include "HttpFetch.h"
#include "LoopbackServer.h"
#include "UpdateCheck.h"

namespace {

fuzz::LoopbackServer* server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::app();
  server = new fuzz::LoopbackServer;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool toFile = data[0] & 1;
  server->setAnswer(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

  HttpFetch fetch;
  fetch.url = updateRequestUrl("http://update.invalid/", "0123456789abcdef", "1.1a");
  fetch.waitThread = true;
  fetch.binaryData = data[0] & 2;
  fetch.fileName = fuzz::scratchFolder() + QStringLiteral("/download");
  QFile::remove(fetch.fileName);
  if (data[0] & 4)
    fetch.onProgress = [](QObject*, qint64 total, qint64 bytesRead) { FUZZ_CHECK(total == 0 || bytesRead <= total); };
  QByteArray result;
  qint64 fileSize = -1;
  bool failed = false;
  fetch.onDoneString = [&](QObject*, const QByteArray& r) { result = r; };
  fetch.onDoneFile = [&](QObject*, const QString&, qint64 s) { fileSize = s; };
  fetch.onError = [&](QObject*) { failed = true; };
  if (toFile)
    fetch.getFile();
  else
    fetch.getString();

  FUZZ_CHECK(!fetch.running());
  FUZZ_CHECK(fetch.succeeded() != failed);
  if (!fetch.succeeded()) {
    // A failed download to a file leaves no file behind.
    if (toFile) FUZZ_CHECK(!QFile::exists(fetch.fileName));
    return 0;
  }
  if (toFile) {
    FUZZ_CHECK(QFileInfo(fetch.fileName).size() == fileSize);
    return 0;
  }
  FUZZ_CHECK(!result.isEmpty() && result.size() < qsizetype(size));
  const UpdateAnswer answer = evaluateUpdateAnswer(result, "1.0", "1.1a");
  if (answer == UpdateAnswer::Message) FUZZ_CHECK(!displayText(result).isEmpty());
  return 0;
}
