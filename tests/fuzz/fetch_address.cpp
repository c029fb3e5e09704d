// The download component's split of a URL as the program writes it: the
// address always has a scheme, a host and a path, names the host and path
// of the URL, and splitting it again gives the same address.
//
// Input: the URL.
#include <QByteArray>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "HttpFetchThread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray url(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::string address = fetchAddress(url);
  if (address.empty()) return 0;

  const bool https = address.rfind("https://", 0) == 0;
  FUZZ_CHECK(https || address.rfind("http://", 0) == 0);
  const std::string rest = address.substr(https ? 8 : 7);
  const size_t slash = rest.find('/');
  FUZZ_CHECK(slash != std::string::npos && slash > 0);
  // Host and path come from the URL unchanged.
  FUZZ_CHECK(url.contains(QByteArray::fromStdString(rest.substr(0, slash))));
  FUZZ_CHECK(rest.substr(slash) == "/" || url.endsWith(QByteArray::fromStdString(rest.substr(slash))));
  FUZZ_CHECK(fetchAddress(QByteArray::fromStdString(address)) == address);
  return 0;
}
