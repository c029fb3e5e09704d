// MPEG audio (MP3, and layers I and II) with libmpg123, fed as the bytes come.
#include <mpg123.h>

#include "CodecDecoder.h"

namespace {

// Uses mpg123 in feed mode: next() decodes what was fed, and when mpg123 needs more it pulls up to
// 4096 bytes through read_ and feeds them.
class MpegDecoder : public CodecDecoder {
 public:
  explicit MpegDecoder(ByteReader read) : read_(std::move(read)), handle_(mpg123_new(nullptr, nullptr)) {}
  ~MpegDecoder() override { mpg123_delete(handle_); }
  MpegDecoder(const MpegDecoder&) = delete;
  MpegDecoder& operator=(const MpegDecoder&) = delete;

  bool open() {
    if (!handle_) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Junk between frames of a live stream is skipped however long it is.
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0);
    // All output formats are cleared, then every rate mpg123 supports is allowed in mono or stereo
    // as signed 16-bit, so the output is always int16 at the stream's own rate.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mpg123_open_feed(handle_) == MPG123_OK;
  }

  bool next(PcmBlock& block) override {
    for (;;) {
      off_t frame = 0;
      unsigned char* audio = nullptr;
      size_t bytes = 0;
      switch (mpg123_decode_frame(handle_, &frame, &audio, &bytes)) {
        // A format change carries no audio; rate and channels are stored and the loop decodes
        // again.
        case MPG123_NEW_FORMAT: {
          long rate = 0;
          int encoding = 0;
          mpg123_getformat(handle_, &rate, &channels_, &encoding);
          rate_ = int(rate);
          break;
        }
        case MPG123_OK:
          // A frame with no bytes, or one before any format was known, is skipped.
          if (bytes == 0 || channels_ <= 0) break;
          // Example: 4608 bytes of stereo are 4608 / (2 * 2) = 1152 frames; samples point into
          // mpg123's buffer.
          block = {reinterpret_cast<const int16_t*>(audio), int(bytes / (2 * size_t(channels_))), rate_, channels_,
                   channels_};
          return true;
        case MPG123_NEED_MORE: {
          const size_t n = read_(input_, sizeof input_);
          // The reader's end or a failed feed ends the stream.
          if (n == 0 || mpg123_feed(handle_, input_, n) != MPG123_OK) return false;
          break;
        }
        // Any other result, decoding errors included, ends the stream with false.
        default: return false;
      }
    }
  }

 private:
  ByteReader read_;
  mpg123_handle* handle_;
  int rate_ = 0;
  int channels_ = 0;
  unsigned char input_[4096];
};

}  // namespace

std::unique_ptr<CodecDecoder> openMpegDecoder(ByteReader read) {
  auto decoder = std::make_unique<MpegDecoder>(std::move(read));
  if (!decoder->open()) return nullptr;
  return decoder;
}
