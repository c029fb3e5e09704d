// Ogg Vorbis with libvorbisfile, as a stream that cannot seek; a new link
// of a chained stream (the next title of a station) may change the format.
#include <vorbis/vorbisfile.h>

#include <optional>

#include "CodecDecoder.h"
#include "StereoFold.h"

namespace {

// Reads only through the byte reader; with no seek, close or tell callback, libvorbisfile treats
// the stream as unseekable.
class VorbisDecoder : public CodecDecoder {
 public:
  explicit VorbisDecoder(ByteReader read) : read_(std::move(read)) {}
  ~VorbisDecoder() override {
    if (opened_) ov_clear(&file_);
  }
  VorbisDecoder(const VorbisDecoder&) = delete;
  VorbisDecoder& operator=(const VorbisDecoder&) = delete;

  bool open() {
    const ov_callbacks callbacks{&VorbisDecoder::readBytes, nullptr, nullptr, nullptr};
    // No initial bytes are passed, so every header comes through readBytes.
    opened_ = ov_open_callbacks(this, &file_, nullptr, 0, callbacks) == 0;
    return opened_;
  }

  bool next(PcmBlock& block) override {
    for (;;) {
      float** planes = nullptr;
      int link = 0;
      const long frames = ov_read_float(&file_, &planes, 4096, &link);
      // A hole is retried; 0 and any other negative code end the stream.
      if (frames == OV_HOLE) continue;  // pages lost in the stream
      if (frames <= 0) return false;
      // -1 asks for the info of the link being read now.
      const vorbis_info* info = ov_info(&file_, -1);
      if (!info || info->channels <= 0) return false;
      // A new link number means a chained stream whose channel count may differ, so the fold is
      // rebuilt for it.
      if (!fold_ || link != link_) {
        fold_.emplace(info->channels, StereoFold::Order::Vorbis);
        link_ = link;
      }
      // Carries the folded samples with their output channel count, and the stream's own count
      // last.
      block = {fold_->fold(planes, int(frames)), int(frames), int(info->rate), fold_->outputChannels(), info->channels};
      return true;
    }
  }

 private:
  static size_t readBytes(void* buffer, size_t size, size_t count, void* self) {
    // The reader counts bytes while libvorbisfile counts items of size bytes, so the result is
    // divided by size.
    return static_cast<VorbisDecoder*>(self)->read_(static_cast<uint8_t*>(buffer), size * count) / size;
  }

  ByteReader read_;
  OggVorbis_File file_{};
  bool opened_ = false;
  std::optional<StereoFold> fold_;
  int link_ = -1;
};

}  // namespace

std::unique_ptr<CodecDecoder> openVorbisDecoder(ByteReader read) {
  auto decoder = std::make_unique<VorbisDecoder>(std::move(read));
  if (!decoder->open()) return nullptr;
  return decoder;
}
