#include "StreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <mutex>

namespace {

constexpr int kIoBufferSize = 16 * 1024;
constexpr unsigned kMaxIndexBytes = 1024;
// Output samples over which the resampler spreads a stretch; it is told
// again before they are used up, or it would return to the plain rate.
constexpr int kStretchDistance = 10 * 44100;

uint64_t layoutKey(const AVChannelLayout& layout) {
  return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask ^ (uint64_t(layout.nb_channels) << 56)
                                                 : uint64_t(layout.nb_channels);
}

}  // namespace

const char* StreamDecoder::formatForContentType(const std::string& contentType) {
  std::string type = contentType.substr(0, contentType.find(';'));
  type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }),
             type.end());
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  static const struct {
    const char* type;
    const char* format;
  } table[] = {
      {"audio/mpeg", "mp3"},       {"audio/mp3", "mp3"},        {"audio/mpeg3", "mp3"},
      {"audio/x-mpeg", "mp3"},     {"audio/aac", "aac"},        {"audio/aacp", "aac"},
      {"audio/x-aac", "aac"},      {"audio/ogg", "ogg"},        {"application/ogg", "ogg"},
      {"audio/x-ogg", "ogg"},      {"audio/vorbis", "ogg"},     {"audio/opus", "ogg"},
      {"audio/flac", "flac"},      {"audio/x-flac", "flac"},
  };
  for (const auto& entry : table)
    if (type == entry.type) return entry.format;
  return nullptr;
}

StreamDecoder::StreamDecoder(Read read, int outRate, int outChannels)
    : read_(std::move(read)), outRate_(outRate), outChannels_(outChannels) {
  // Broken frames of a radio stream are normal and skipped; FFmpeg's
  // messages about them would only fill the terminal.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

void StreamDecoder::setStretch(double fraction) { stretchDelta_ = int(std::lround(fraction * kStretchDistance)); }

StreamDecoder::~StreamDecoder() {
  av_freep(&out_);
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);  // FFmpeg may have replaced the one we gave it
    avio_context_free(&io_);
  }
}

int StreamDecoder::readPacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<StreamDecoder*>(opaque);
  if (!self->producedAudio_ && self->bytesIn_ >= kMaxBytesBeforeAudio) return AVERROR_EOF;
  size_t n = self->read_(buffer, size_t(size));
  self->bytesIn_ += n;
  return n == 0 ? AVERROR_EOF : int(n);
}

bool StreamDecoder::open(const std::string& contentType) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, &StreamDecoder::readPacket, nullptr, nullptr);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  io_->seekable = 0;
  format_ = avformat_alloc_context();
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->format_probesize = 128 * 1024;
  // A live stream never seeks, yet the demuxers keep adding to the seek
  // index (up to 1 MiB): kept tiny, memory stays flat however long it plays.
  format_->max_index_size = kMaxIndexBytes;
  const AVInputFormat* hint = nullptr;
  if (const char* name = formatForContentType(contentType)) hint = av_find_input_format(name);
  if (avformat_open_input(&format_, nullptr, hint, nullptr) < 0) return false;  // frees format_

  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      streamIndex_ = int(i);
      break;
    }
  }
  if (streamIndex_ < 0) return false;
  const AVCodecParameters* params = format_->streams[streamIndex_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
  if (!decoder) return false;
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, params) < 0) return false;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  return packet_ && frame_;
}

bool StreamDecoder::decodeNext(const Sink& sink) {
  for (;;) {
    int result = av_read_frame(format_, packet_);
    if (result < 0) return false;  // end of stream (or no audio within the limit)
    if (packet_->stream_index != streamIndex_) {
      av_packet_unref(packet_);
      continue;
    }
    bytesDecoded_ += uint64_t(packet_->size);
    result = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (result < 0 && result != AVERROR(EAGAIN)) continue;  // a broken packet is skipped
    while (avcodec_receive_frame(codec_, frame_) == 0) {
      bool more = resampleAndSend(sink);
      av_frame_unref(frame_);
      if (!more) return false;
    }
    return true;
  }
}

bool StreamDecoder::resampleAndSend(const Sink& sink) {
  if (frame_->nb_samples <= 0 || frame_->sample_rate <= 0) return true;
  AVChannelLayout layout{};
  if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&layout, frame_->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&layout, &frame_->ch_layout);
  if (layout.nb_channels <= 0) return true;

  // The format may change in mid-stream (a new Ogg chain, HE-AAC's doubled
  // rate): rebuild the resampler then.
  uint64_t key = layoutKey(layout);
  if (!swr_ || swrRate_ != frame_->sample_rate || swrFormat_ != frame_->format || swrLayoutKey_ != key) {
    swr_free(&swr_);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outChannels_);
    int ok = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, outRate_, &layout,
                                 AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (ok < 0 || swr_init(swr_) < 0) {
      swr_free(&swr_);
      av_channel_layout_uninit(&layout);
      return true;  // a format we cannot convert: skip the frame
    }
    swrRate_ = frame_->sample_rate;
    swrFormat_ = frame_->format;
    swrLayoutKey_ = key;
    appliedDelta_ = 0;
    sourceRate_ = frame_->sample_rate;
    sourceChannels_ = layout.nb_channels;
  }
  av_channel_layout_uninit(&layout);

  // Without a rate change the converter does not resample; the first
  // stretch turns resampling on (nothing is buffered to lose then).
  if (stretchDelta_ != appliedDelta_ || (appliedDelta_ != 0 && sinceApplied_ > kStretchDistance / 2)) {
    if (swr_set_compensation(swr_, stretchDelta_, stretchDelta_ ? kStretchDistance : 0) >= 0)
      appliedDelta_ = stretchDelta_;
    sinceApplied_ = 0;
  }

  int capacity = swr_get_out_samples(swr_, frame_->nb_samples);
  if (capacity > outCapacity_) {
    av_freep(&out_);
    if (av_samples_alloc(reinterpret_cast<uint8_t**>(&out_), nullptr, outChannels_, capacity, AV_SAMPLE_FMT_S16,
                         0) < 0)
      return false;
    outCapacity_ = capacity;
  }
  auto* outPlanes = reinterpret_cast<uint8_t**>(&out_);
  int frames = swr_convert(swr_, outPlanes, outCapacity_, const_cast<const uint8_t**>(frame_->extended_data),
                           frame_->nb_samples);
  if (frames <= 0) return true;
  sinceApplied_ += frames;
  producedAudio_ = true;
  return sink(out_, frames);
}
