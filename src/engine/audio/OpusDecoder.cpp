// Ogg Opus with libopusfile, as a stream that cannot seek. Opus always
// decodes at 48 kHz; opusfile folds any channel count to stereo.
#include <opusfile.h>

#include "CodecDecoder.h"

namespace {

constexpr int kRate = 48000;
constexpr int kMaxFrames = 120 * kRate / 1000;  // the longest Opus packet, 120 ms

class OpusStreamDecoder : public CodecDecoder {
 public:
  explicit OpusStreamDecoder(ByteReader read) : read_(std::move(read)) {}
  ~OpusStreamDecoder() override {
    if (file_) op_free(file_);
  }
  OpusStreamDecoder(const OpusStreamDecoder&) = delete;
  OpusStreamDecoder& operator=(const OpusStreamDecoder&) = delete;

  bool open() {
    static const OpusFileCallbacks callbacks{&OpusStreamDecoder::readBytes, nullptr, nullptr, nullptr};
    file_ = op_open_callbacks(this, &callbacks, nullptr, 0, nullptr);
    return file_ != nullptr;
  }

  bool next(PcmBlock& block) override {
    for (;;) {
      const int frames = op_read_stereo(file_, samples_, int(std::size(samples_)));
      if (frames == OP_HOLE) continue;  // pages lost in the stream
      if (frames <= 0) return false;
      block = {samples_, frames, kRate, 2, op_channel_count(file_, -1)};
      return true;
    }
  }

 private:
  static int readBytes(void* self, unsigned char* buffer, int size) {
    return int(static_cast<OpusStreamDecoder*>(self)->read_(buffer, size_t(size)));
  }

  ByteReader read_;
  OggOpusFile* file_ = nullptr;
  opus_int16 samples_[2 * kMaxFrames];
};

}  // namespace

std::unique_ptr<CodecDecoder> openOpusDecoder(ByteReader read) {
  auto decoder = std::make_unique<OpusStreamDecoder>(std::move(read));
  if (!decoder->open()) return nullptr;
  return decoder;
}
