#include "AudioStream.h"

#include <algorithm>
#include <limits>

#include "AudioApi.h"
#include "StreamDecoder.h"

namespace {

constexpr int kPending = -1000;  // open result not known yet

// Enough bytes for the first frames of any stream we decode. When this many
// came before the connect limit and gave no audio, they are not audio; with
// fewer the server was too slow to tell.
constexpr uint64_t kBytesToJudgeFormat = 16 * 1024;

// The output's clock and the station's never run quite alike. When the
// output's is the faster one, the buffer drains slowly until the sound
// breaks off to refill it; so while less than half the buffer is left, the
// audio plays up to 1 % longer (about a sixth of a semitone lower), the
// more the emptier the buffer. Not in the first second of output, while
// the server's first burst may still be on its way. While the server keeps
// up, the decoder tops the buffer up long before it is half empty.
constexpr double kMaxStretch = 0.01;
constexpr auto kFirstSecond = std::chrono::seconds(1);

// The analyser's window moves on in steps of this many frames while the
// last callback's frames are being heard: 43 new windows a second at
// 44.1 kHz, however long the callbacks are.
constexpr size_t kSpectrumStep = 1024;

constexpr auto kGatherTime = std::chrono::milliseconds(200);
// How often an open looks whether it was cancelled.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

size_t powerOfTwoAtLeast(size_t n) {
  size_t size = 1;
  while (size < n) size <<= 1;
  return size;
}

}  // namespace

AudioStream::AudioStream(const std::string& url, bool requestMetadata, Format output, HttpSource::Limits limits)
    : AudioStream(std::make_unique<HttpSource>(url, requestMetadata, limits), output,
                  std::make_shared<SteadyStreamClock>()) {}

AudioStream::AudioStream(std::unique_ptr<StreamSource> source, Format output, std::shared_ptr<StreamClock> clock)
    : format_(output),
      clock_(std::move(clock)),
      source_(std::move(source)),
      // About 1.5 s of output; the transfer pauses while it is full.
      ring_(size_t(output.rate) * size_t(output.channels)),
      openResult_(kPending),
      scratch_(size_t(output.bufferFrames) * size_t(output.channels)),
      history_(powerOfTwoAtLeast(SpectrumAnalyser::kSize + size_t(output.bufferFrames))) {}

AudioStream::~AudioStream() { halt(); }

int AudioStream::open(std::chrono::milliseconds timeout, const std::atomic<bool>* cancelled) {
  thread_ = std::thread([this] { decode(); });
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto settled = [this] { return openResult_ != kPending || aborted_; };
  std::unique_lock lock(mutex_);
  // Nobody signals a cancel: it is looked at a few times a second.
  while (!settled() && !(cancelled && *cancelled) && std::chrono::steady_clock::now() < deadline)
    wake_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kCancelCheck), settled);
  if (openResult_ == kPending) {
    lock.unlock();
    halt();
    return bytesReceived_ >= kBytesToJudgeFormat ? AUDIO_ERROR_FORMAT : AUDIO_ERROR_NO_INTERNET;
  }
  int result = openResult_;
  lock.unlock();
  if (result != AUDIO_OK) halt();
  return result;
}

void AudioStream::settle(int result) {
  std::lock_guard lock(mutex_);
  if (openResult_ == kPending) {
    openResult_ = result;
    wake_.notify_all();
  }
}

void AudioStream::decode() {
  auto failure = [this] {
    int error = source_->error();
    return error != AUDIO_OK ? error : AUDIO_ERROR_FORMAT;
  };
  if (!source_->waitForBody()) {
    settle(failure());
    ended_ = true;
    return;
  }
  auto read = [this](uint8_t* buffer, size_t size) -> size_t {
    // A server sends its stream in small pieces as it goes. While more
    // than half the ring is left, the pieces gather in the socket for a
    // while, so the decoder wakes a few times a second, not for each; never
    // longer than the ring takes to fall to half, however fast it drains.
    const size_t half = ring_.capacity() / 2, level = ring_.available();
    if (!source_->buffered() && level > half) {
      const auto untilHalf = std::chrono::nanoseconds(
          int64_t(double(level - half) * 1e9 / (double(format_.rate) * double(format_.channels))));
      if (!clock_->sleepFor(std::min<std::chrono::nanoseconds>(kGatherTime, untilHalf))) return 0;
    }
    const size_t n = source_->read(buffer, size);
    bytesReceived_ += n;
    return n;
  };
  StreamDecoder decoder(read, format_.rate, format_.channels);
  if (decoder.open()) {
    auto sink = [this, &decoder](const int16_t* samples, int frames) {
      sourceRate_ = decoder.sourceRate();
      sourceChannels_ = decoder.sourceChannels();
      bool more = push(samples, frames);
      decoder.setStretch(stretch());
      return more;
    };
    while (decoder.decodeNext(sink)) bytesDecoded_ = decoder.bytesDecoded();
    bytesDecoded_ = decoder.bytesDecoded();
  }
  settle(decoder.producedAudio() ? AUDIO_OK : failure());
  ended_ = true;
}

bool AudioStream::push(const int16_t* samples, int frames) {
  size_t left = size_t(frames) * size_t(format_.channels);
  while (left > 0) {
    size_t n = ring_.write(samples, left);
    samples += n;
    left -= n;
    settle(AUDIO_OK);
    if (left == 0) break;
    // The callback never signals (it must not block): sleep until about a
    // quarter of the ring has played, so the decoder wakes rarely while the
    // ring stays above the half where stretching starts; an abort wakes it
    // at once.
    const size_t refill = ring_.capacity() / 4 * 3;
    size_t excess = ring_.available() > refill ? ring_.available() - refill : 0;
    auto pause = std::chrono::milliseconds(10 + excess * 1000 / (size_t(format_.rate) * size_t(format_.channels)));
    if (!clock_->sleepFor(pause)) return false;
  }
  return !aborted_;
}

double AudioStream::stretch() const {
  const size_t half = ring_.capacity() / 2, level = ring_.available();
  const int64_t first = firstOutput_;
  if (level >= half || first == 0 || clock_->now() - std::chrono::nanoseconds(first) < kFirstSecond) return 0.0;
  // Full stretch from a quarter of the buffer down.
  return kMaxStretch * std::min(1.0, double(half - level) / double(half / 2));
}

void AudioStream::halt() {
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    wake_.notify_all();
  }
  clock_->interrupt();
  source_->abort();
  std::lock_guard lock(haltMutex_);  // halt() may come from two threads
  if (thread_.joinable()) thread_.join();
  // The callback skips a stopped stream, and the decoder is gone.
  if (stopped_) ring_.clear();
}

bool AudioStream::play() {
  if (stopped_) return false;
  paused_ = false;
  started_ = true;
  return true;
}

void AudioStream::pause() {
  if (started_ && !stopped_) paused_ = true;
}

void AudioStream::stop() {
  stopped_ = true;
  paused_ = false;
}

int AudioStream::state() const {
  if (!started_ || stopped_) return CHANNEL_STOPPED;
  if (paused_) return CHANNEL_PAUSED;
  if (ended_ && ring_.available() == 0) return CHANNEL_STOPPED;
  if (starving_) return CHANNEL_STALLED;
  return CHANNEL_PLAYING;
}

double AudioStream::bufferedSeconds() const {
  return double(ring_.available()) / (double(format_.rate) * double(format_.channels));
}

double AudioStream::decodedBytesPerSecond() const {
  int rate = sourceRate_, channels = sourceChannels_;
  if (rate <= 0 || channels <= 0) {
    rate = format_.rate;
    channels = format_.channels;
  }
  return double(rate) * channels * 2.0;
}

void AudioStream::setVolume(int percent, int pan) {
  int gain = percent * 32768 / 100;
  gainLeft_ = pan > 0 ? gain * (100 - pan) / 100 : gain;
  gainRight_ = pan < 0 ? gain * (100 + pan) / 100 : gain;
}

void AudioStream::mixInto(int32_t* sums, int frames) {
  if (!started_ || paused_ || stopped_) return;
  // Counted before the history changes: a reader that sees the old count
  // knows that nothing changed since it last looked.
  mixes_.fetch_add(1, std::memory_order_acq_rel);
  lastMixNanos_ = clock_->now().count();
  lastMixFrames_ = size_t(frames);
  const size_t channels = size_t(format_.channels);
  // After the buffer ran dry, wait for half a second of audio (or the end)
  // so that a slow server does not make it stutter.
  if (starving_ && !ended_ && ring_.available() < size_t(format_.rate) * channels / 2) {
    addSilence(size_t(frames));
    return;
  }
  while (frames > 0) {
    size_t want = std::min(size_t(frames), scratch_.size() / channels);
    size_t got = ring_.read(scratch_.data(), want * channels) / channels;
    if (got > 0 && firstOutput_ == 0) firstOutput_ = clock_->now().count();
    addFrames(sums, got);
    sums += got * channels;
    frames -= int(got);
    if (got < want) {
      starving_ = !ended_;
      addSilence(size_t(frames));  // the rest of this period
      return;
    }
    starving_ = false;
  }
}

void AudioStream::addFrames(int32_t* sums, size_t frames) {
  const int16_t* in = scratch_.data();
  const size_t mask = history_.size() - 1;
  if (format_.channels == 2) {
    const int32_t left = gainLeft_, right = gainRight_;
    for (size_t f = 0; f < frames; ++f) {
      sums[2 * f] += (int32_t(in[2 * f]) * left) >> 15;
      sums[2 * f + 1] += (int32_t(in[2 * f + 1]) * right) >> 15;
      history_[(historyEnd_ + f) & mask] = float(in[2 * f] + in[2 * f + 1]) * (1.0f / 65536.0f);
    }
  } else {
    const size_t channels = size_t(format_.channels);
    const int32_t gain = (gainLeft_ + gainRight_) / 2;
    for (size_t f = 0; f < frames; ++f) {
      int32_t mono = 0;
      for (size_t c = 0; c < channels; ++c) {
        sums[f * channels + c] += (int32_t(in[f * channels + c]) * gain) >> 15;
        mono += in[f * channels + c];
      }
      history_[(historyEnd_ + f) & mask] = float(mono) / (32768.0f * float(channels));
    }
  }
  historyEnd_ += frames;
}

void AudioStream::addSilence(size_t frames) {
  const size_t mask = history_.size() - 1;
  for (size_t f = 0; f < frames; ++f) history_[(historyEnd_ + f) & mask] = 0.0f;
  historyEnd_ += frames;
}

int64_t AudioStream::copyHistory(float* samples) const {
  // The last callback's frames count as heard step by step as its time
  // passes.
  size_t heard = lastMixFrames_;
  int64_t unchangedUntil = std::numeric_limits<int64_t>::max();
  if (lastMixNanos_ != 0) {
    const double elapsed = double(clock_->now().count() - lastMixNanos_) * 1e-9 * format_.rate;
    const size_t step = (size_t(std::max(0.0, elapsed)) / kSpectrumStep + 1) * kSpectrumStep;
    if (step < heard) {
      heard = step;
      unchangedUntil = lastMixNanos_ + int64_t(double(step) * 1e9 / format_.rate);
    }
  }
  const size_t start = (historyEnd_ - lastMixFrames_ + heard - SpectrumAnalyser::kSize) & (history_.size() - 1);
  // The window is one piece of the ring, or two when it wraps.
  const size_t first = std::min(size_t(SpectrumAnalyser::kSize), history_.size() - start);
  std::copy_n(history_.begin() + ptrdiff_t(start), first, samples);
  std::copy_n(history_.begin(), SpectrumAnalyser::kSize - first, samples + first);
  return unchangedUntil;
}
