// Where a stream's bytes come from: the network (HttpSource), or in tests a
// station simulated in virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class StreamSource {
 public:
  struct Tags {
    std::vector<std::string> headerLines;  // status line first, as received
    std::optional<std::string> metadata;   // the last non-empty block
  };

  virtual ~StreamSource() = default;
  // Waits until the first audio byte has arrived; false when the source
  // ended before that.
  virtual bool waitForBody() = 0;
  // Copies up to size audio bytes, waiting while none are there. Returns 0
  // at the end, after an error or abort().
  virtual size_t read(uint8_t* buffer, size_t size) = 0;
  // Whether bytes are waiting, so that read() returns at once.
  virtual bool buffered() const = 0;
  // Ends the source at once; any thread may call it.
  virtual void abort() = 0;
  // The audio error code of the end (AUDIO_OK while it runs or when it
  // ended normally).
  virtual int error() const = 0;
  virtual Tags tags() const = 0;
};
