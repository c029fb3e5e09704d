// AAC in ADTS frames (also HE-AAC, "aacp") with libfaad2, frame by frame.
#include <neaacdec.h>

#include <cstring>
#include <vector>

#include "CodecDecoder.h"

namespace {

constexpr size_t kMaxFrame = 8191;  // the ADTS length field's limit
constexpr size_t kAdtsHeader = 7;

class AdtsDecoder : public CodecDecoder {
 public:
  explicit AdtsDecoder(ByteReader read) : read_(std::move(read)), buffer_(2 * kMaxFrame + 4096) {}
  ~AdtsDecoder() override {
    if (handle_) NeAACDecClose(handle_);
  }
  AdtsDecoder(const AdtsDecoder&) = delete;
  AdtsDecoder& operator=(const AdtsDecoder&) = delete;

  bool next(PcmBlock& block) override {
    for (;;) {
      if (!fill(kAdtsHeader)) return false;
      const AdtsHeader header = readAdtsHeader(data());
      if (header.length == 0) {  // junk between frames: find the next one
        ++begin_;
        continue;
      }
      if (!fill(header.length)) return false;
      // The decoder takes rate and channels from the first frame it sees;
      // when they change, it starts anew.
      if (!handle_ || header.config != config_) {
        if (!start(header)) {
          ++begin_;
          continue;
        }
      }
      NeAACDecFrameInfo info{};
      void* samples = NeAACDecDecode(handle_, &info, data(), static_cast<unsigned long>(header.length));
      if (info.error != 0) {
        ++begin_;  // a broken frame, or a false header in junk
        continue;
      }
      begin_ += header.length;
      if (info.samples == 0 || info.channels == 0 || info.channels > 2) continue;
      block = {static_cast<const int16_t*>(samples), int(info.samples / info.channels), int(info.samplerate),
               info.channels, streamChannels(info)};
      return true;
    }
  }

 private:
  uint8_t* data() { return buffer_.data() + begin_; }

  // At least `bytes` buffered from begin_; false when the stream ended first.
  bool fill(size_t bytes) {
    if (end_ - begin_ >= bytes) return true;
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < bytes) {
      const size_t n = read_(buffer_.data() + end_, buffer_.size() - end_);
      if (n == 0) return false;
      end_ += n;
    }
    return true;
  }

  bool start(const AdtsHeader& header) {
    if (handle_) NeAACDecClose(handle_);
    handle_ = NeAACDecOpen();
    if (!handle_) return false;
    NeAACDecConfigurationPtr configuration = NeAACDecGetCurrentConfiguration(handle_);
    configuration->outputFormat = FAAD_FMT_16BIT;
    configuration->downMatrix = 1;  // 5.1 and more are folded to stereo
    NeAACDecSetConfiguration(handle_, configuration);
    unsigned long rate = 0;
    unsigned char channels = 0;
    if (NeAACDecInit(handle_, data(), static_cast<unsigned long>(header.length), &rate, &channels) < 0) {
      NeAACDecClose(handle_);
      handle_ = nullptr;
      return false;
    }
    config_ = header.config;
    return true;
  }

  static int streamChannels(const NeAACDecFrameInfo& info) {
    const int channels = info.num_front_channels + info.num_side_channels + info.num_back_channels +
                         info.num_lfe_channels;
    return channels > 0 ? channels : info.channels;
  }

  ByteReader read_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  NeAACDecHandle handle_ = nullptr;
  uint32_t config_ = 0;
};

}  // namespace

std::unique_ptr<CodecDecoder> openAdtsDecoder(ByteReader read) {
  return std::make_unique<AdtsDecoder>(std::move(read));
}
