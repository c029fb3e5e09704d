// One stream of the library: its transfer and decoder on a thread of their
// own, the decoded samples in a ring, and the playing state that the audio
// callback and the calls of AudioApi.h share.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FftAnalyser.h"
#include "HttpSource.h"
#include "SampleRing.h"
#include "StreamClock.h"
#include "StreamSource.h"

class AudioStream {
 public:
  struct Format {
    int rate = 44100;
    int channels = 2;
    int bufferFrames = 2048;  // frames the output asks for per callback
  };

  // A stream from the network, in real time.
  AudioStream(const std::string& url, bool requestMetadata, Format output, HttpSource::Limits limits);
  AudioStream(std::unique_ptr<StreamSource> source, Format output, std::shared_ptr<StreamClock> clock);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // Starts decode() on a thread of its own and waits until the first
  // samples are ready: AUDIO_OK or the error code. Gives up after timeout,
  // or soon after *cancelled turns true.
  int open(std::chrono::milliseconds timeout, const std::atomic<bool>* cancelled = nullptr);
  // Reads and decodes into the buffer until the source ends or halt(),
  // waiting on the stream's clock; on the caller's thread.
  void decode();

  // Called with the output locked, so that the callback sees the change
  // at once. play() returns false once the stream was stopped.
  bool play();
  void pause();
  void stop();
  // Ends the transfer and the thread (and empties the buffer of a stopped
  // stream); without the output lock.
  void halt();

  // CHANNEL_STOPPED / PLAYING / STALLED / PAUSED.
  int state() const;
  StreamSource::Tags tags() const { return source_->tags(); }
  uint64_t bytesDecoded() const { return bytesDecoded_; }
  // Seconds of output waiting in the buffer.
  double bufferedSeconds() const;
  // Bytes per second of the decoded audio (16-bit samples of its own rate
  // and channel count; the output's until the first frame is decoded).
  double decodedBytesPerSecond() const;
  void setVolume(int percent, int pan);
  // When the first sample went to the output (in nanoseconds of the
  // stream's clock: time_since_epoch of the steady clock), 0 before.
  int64_t firstOutputNanos() const { return firstOutput_; }

  // Audio callback: adds frames of this stream, at its volume, to the sums.
  void mixInto(int32_t* sums, int frames);
  // The last SpectrumAnalyser::kSize samples heard by now (mono, -1..1),
  // oldest first; with the output locked. Returns until when (in
  // nanoseconds of the stream's clock) the window stays as it is unless
  // the output mixes again.
  int64_t copyHistory(float* samples) const;
  // How often the output took audio of this stream; read without a lock.
  uint64_t mixes() const { return mixes_.load(std::memory_order_acquire); }
  int64_t clockNanos() const { return clock_->now().count(); }

 private:
  bool push(const int16_t* samples, int frames);
  // How much longer the decoder plays what comes next (see StreamDecoder).
  double stretch() const;
  void settle(int result);
  // Callback side: adds frames of scratch_ to the sums and the history.
  void addFrames(int32_t* sums, size_t frames);
  void addSilence(size_t frames);

  const Format format_;
  std::shared_ptr<StreamClock> clock_;
  std::unique_ptr<StreamSource> source_;
  SampleRing ring_;
  std::thread thread_;
  std::mutex haltMutex_;

  std::mutex mutex_;
  std::condition_variable wake_;  // open result
  int openResult_;
  std::atomic<bool> aborted_{false};
  std::atomic<bool> ended_{false};  // no more samples will come

  std::atomic<bool> started_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> starving_{false};
  std::atomic<uint64_t> bytesReceived_{0};  // audio bytes handed to the decoder
  std::atomic<uint64_t> bytesDecoded_{0};
  std::atomic<int> sourceRate_{0};
  std::atomic<int> sourceChannels_{0};
  std::atomic<int> gainLeft_{32768};  // 1.0 = 32768
  std::atomic<int> gainRight_{32768};
  std::atomic<int64_t> firstOutput_{0};

  std::vector<int16_t> scratch_;  // callback side
  // Mono samples of the analyser's window and one callback more, so that
  // the window can end anywhere in the last callback; historyEnd_ counts
  // every frame written.
  std::vector<float> history_;
  size_t historyEnd_ = 0;
  int64_t lastMixNanos_ = 0;  // when the last callback ran
  size_t lastMixFrames_ = 0;
  std::atomic<uint64_t> mixes_{0};
};
