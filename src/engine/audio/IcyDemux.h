// Splits the body of an ICY response into audio bytes and metadata blocks.
// After every `metaint` audio bytes the server sends one length byte L and
// L * 16 bytes of metadata (NUL-padded); L = 0 means "no change". Blocks and
// length bytes may be split anywhere across the reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

class IcyDemux {
 public:
  // metaint 0: the body holds audio only.
  explicit IcyDemux(uint32_t metaint = 0) : metaint_(metaint), audioLeft_(metaint) {}

  // Hands the audio runs to audio(const char*, size_t) and every complete,
  // non-empty metadata block (trailing NULs removed) to meta(std::string).
  template <class AudioSink, class MetaSink>
  void feed(const char* data, size_t size, AudioSink&& audio, MetaSink&& meta) {
    while (size > 0) {
      if (metaint_ == 0 || state_ == State::Audio) {
        size_t run = metaint_ == 0 ? size : std::min<size_t>(size, audioLeft_);
        audio(data, run);
        data += run;
        size -= run;
        if (metaint_ != 0 && (audioLeft_ -= uint32_t(run)) == 0) state_ = State::Length;
      } else if (state_ == State::Length) {
        metaLeft_ = size_t(uint8_t(*data)) * 16;
        ++data;
        --size;
        block_.clear();
        if (metaLeft_ == 0) {
          startAudio();
        } else {
          state_ = State::Meta;
        }
      } else {
        size_t run = std::min(size, metaLeft_);
        block_.append(data, run);
        data += run;
        size -= run;
        metaLeft_ -= run;
        if (metaLeft_ == 0) {
          size_t end = block_.find_last_not_of('\0');
          block_.resize(end == std::string::npos ? 0 : end + 1);
          if (!block_.empty()) meta(std::move(block_));
          block_.clear();
          startAudio();
        }
      }
    }
  }

 private:
  enum class State { Audio, Length, Meta };
  void startAudio() {
    state_ = State::Audio;
    audioLeft_ = metaint_;
  }

  uint32_t metaint_;
  uint32_t audioLeft_;
  size_t metaLeft_ = 0;
  State state_ = State::Audio;
  std::string block_;
};
