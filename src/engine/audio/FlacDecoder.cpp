// FLAC, native or in Ogg, with libFLAC, one frame at a time.
#include <FLAC/stream_decoder.h>

#include <optional>

#include "CodecDecoder.h"
#include "StereoFold.h"

namespace {

// Turns libFLAC's push callbacks into the pull of next(): next() points block_ at the caller's
// block and runs the decoder one step at a time, while writeFrame fills that block from inside the
// libFLAC call.
class FlacDecoder : public CodecDecoder {
 public:
  // decoder_ is null when libFLAC could not allocate; open() then fails and the destructor skips
  // the delete.
  explicit FlacDecoder(ByteReader read) : read_(std::move(read)), decoder_(FLAC__stream_decoder_new()) {}
  ~FlacDecoder() override {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);
  }
  FlacDecoder(const FlacDecoder&) = delete;
  FlacDecoder& operator=(const FlacDecoder&) = delete;

  bool open(bool inOgg) {
    if (!decoder_) return false;
    // Native and Ogg FLAC share one set of callbacks and differ only in the init function; no
    // seek, tell or length callbacks are given, so the stream is read strictly forward.
    const auto init = inOgg ? &FLAC__stream_decoder_init_ogg_stream : &FLAC__stream_decoder_init_stream;
    // Succeeds only when init is OK and the metadata before the first audio frame was read; a
    // stream that is not FLAC fails here and openFlacDecoder returns nullptr.
    return init(decoder_, &FlacDecoder::readBytes, nullptr, nullptr, nullptr, nullptr, &FlacDecoder::writeFrame,
                nullptr, &FlacDecoder::onError, this) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
           FLAC__stream_decoder_process_until_end_of_metadata(decoder_);
  }

  bool next(PcmBlock& block) override {
    block.frames = 0;
    block_ = &block;
    // One step may only consume metadata or a rejected frame without calling writeFrame, so the
    // loop runs until writeFrame set a frame count; end of stream or a failed step gives false.
    while (block.frames == 0) {
      if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM ||
          !FLAC__stream_decoder_process_single(decoder_))
        return false;
    }
    return true;
  }

 private:
  static FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                 void* self) {
    *bytes = static_cast<FlacDecoder*>(self)->read_(buffer, *bytes);
    // Zero bytes from the reader is the only end signal; libFLAC then reaches END_OF_STREAM, which
    // next() checks.
    return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }

  static FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const planes[], void* self) {
    auto* decoder = static_cast<FlacDecoder*>(self);
    const FLAC__FrameHeader& header = frame->header;
    const int channels = int(header.channels);
    // The fold is rebuilt whenever the channel count changes between frames, so it always matches
    // the current frame.
    if (!decoder->fold_ || channels != decoder->channels_) {
      decoder->fold_.emplace(channels, StereoFold::Order::Flac);
      decoder->channels_ = channels;
    }
    // Example: 16-bit samples give 1 / 2^15 = 1/32768, 24-bit ones 1 / 2^23.
    const float scale = 1.0f / float(1u << (header.bits_per_sample - 1));  // full scale to ±1
    *decoder->block_ = {decoder->fold_->fold(planes, int(header.blocksize), scale), int(header.blocksize),
                        int(header.sample_rate), decoder->fold_->outputChannels(), channels};
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  // Lost sync or a broken frame: libFLAC finds the next frame itself.
  static void onError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

  ByteReader read_;
  FLAC__StreamDecoder* decoder_;
  std::optional<StereoFold> fold_;
  int channels_ = 0;
  // Set by next() before each decoding step; writeFrame writes through it.
  PcmBlock* block_ = nullptr;
};

}  // namespace

std::unique_ptr<CodecDecoder> openFlacDecoder(ByteReader read, bool inOgg) {
  auto decoder = std::make_unique<FlacDecoder>(std::move(read));
  if (!decoder->open(inOgg)) return nullptr;
  return decoder;
}
