// The calls of AudioApi.h over the output, the streams and their handles.
#include "AudioApi.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "AudioEngine.h"
#include "AudioStream.h"
#include "FftAnalyser.h"
#include "Output.h"

namespace {

// One registered stream and the text buffers streamTags hands out, indexed by type minus
// TAGS_HTTP. A returned pointer therefore lives until the same type is asked for again or
// streamFree erases the entry.
struct Entry {
  std::unique_ptr<AudioStream> stream;
  std::array<std::string, 3> tagText;  // for types 3, 4, 5
};

// Process-wide state. mutex guards streams, lastHandle and limits; the mix callback's view of a
// stream's play state is changed under Output::Lock instead. analyser and lastSpectrum are used
// only by channelGetSpectrum.
struct Library {
  Output output;
  std::mutex mutex;  // the handle table
  std::map<AudioHandle, Entry> streams;
  // Handles come from pre-incrementing this counter, skipping 0 and any handle still in the table.
  AudioHandle lastHandle = 0;
  HttpSource::Limits limits;
  SpectrumAnalyser analyser;
  // The display asks more often than the analyser's window moves on: the
  // last answer holds while the stream did not mix again and its window's
  // time has not run out.
  struct LastSpectrum {
    // Which handle the cached magnitudes belong to, the stream's mix count when its history was
    // copied, and the clock time in nanoseconds from copyHistory before which the window cannot
    // move.
    AudioHandle handle = 0;
    uint64_t mixes = 0;
    int64_t unchangedUntil = 0;
    std::array<float, SpectrumAnalyser::kBins> magnitudes{};
  } lastSpectrum;
};

Library& library() {
  // Built on the first call, which function-local static initialisation makes thread-safe. It is
  // never deleted, so no destructor runs at exit.
  static Library* instance = new Library;  // lives until the process ends
  return *instance;
}

// Per thread, so audioLastError reports only the calling thread's last call; every public call
// sets it through fail, succeed or find.
thread_local int lastError = AUDIO_OK;

// Records code and passes result through, so a failing path returns in one expression; succeed
// does the same with AUDIO_OK.
template <class T>
T fail(int code, T result) {
  lastError = code;
  return result;
}

template <class T>
T succeed(T result) {
  lastError = AUDIO_OK;
  return result;
}

// The stream of handle, nullptr (and error 5) when there is none.
AudioStream* find(AudioHandle handle, Entry** entry = nullptr) {
  // entry is written only when the handle is found, so callers must check the returned pointer
  // before using it.
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  auto it = lib.streams.find(handle);
  if (it == lib.streams.end()) {
    lastError = AUDIO_ERROR_HANDLE;
    return nullptr;
  }
  if (entry) *entry = &it->second;
  return it->second.stream.get();
}

// "name: value" lines as a list of NUL-terminated strings ended by an
// empty string.
void joinList(const std::vector<std::string>& lines, std::string& text) {
  // Cleared first because the buffer is reused. For {"HTTP/1.0 200 OK", "a: b"} the text becomes
  // "HTTP/1.0 200 OK\0a: b\0\0".
  text.clear();
  for (const std::string& line : lines) {
    text += line;
    text += '\0';
  }
  text += '\0';
}

bool hasIcyHeader(const std::vector<std::string>& lines) {
  // Starts at 1 because the status line is judged separately by streamTags.
  for (size_t i = 1; i < lines.size(); ++i)
    if (strncasecmp(lines[i].c_str(), "icy-", 4) == 0) return true;
  return false;
}

}  // namespace

bool audioInit(int device, uint32_t frequency, uint32_t flags) {
  Library& lib = library();
  // The open check comes first, so a second call with bad flags still reports 14.
  if (lib.output.isOpen()) return fail(AUDIO_ERROR_ALREADY_INITIALISED, false);
  if (flags != 0) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, false);
  // The clamp keeps the int conversion non-negative: 0xFFFFFFFF becomes 1073741824, and
  // output.open then judges that rate.
  int result = lib.output.open(device, int(std::min<uint32_t>(frequency, 1u << 30)));
  return result == AUDIO_OK ? succeed(true) : fail(result, false);
}

bool audioStart() {
  Library& lib = library();
  if (!lib.output.isOpen()) return fail(AUDIO_ERROR_NOT_INITIALISED, false);
  lib.output.start();
  return succeed(true);
}

void audioStop() {
  Library& lib = library();
  if (!lib.output.isOpen()) {
    lastError = AUDIO_ERROR_NOT_INITIALISED;
    return;
  }
  // Stream pointers are collected under the table mutex and all stopped under one output lock.
  // halt then joins each decoder thread after that lock is released, so the callback is not held
  // up meanwhile.
  std::vector<AudioStream*> streams;
  {
    std::lock_guard lock(lib.mutex);
    for (auto& [handle, entry] : lib.streams) streams.push_back(entry.stream.get());
  }
  {
    Output::Lock lock(lib.output);
    for (AudioStream* stream : streams) stream->stop();
  }
  for (AudioStream* stream : streams) stream->halt();
  lib.output.pause();
  lastError = AUDIO_OK;
}

int audioLastError() { return lastError; }

// Only streams opened later see the new limits, because openStream copies them once under the
// mutex.
void audioSetTransferLimits(const HttpSource::Limits& limits) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  lib.limits = limits;
}

namespace {

AudioHandle openStream(const char* url, uint32_t flags, const std::atomic<bool>* cancelled,
                       std::chrono::steady_clock::time_point deadline) {
  Library& lib = library();
  if (!lib.output.isOpen()) return fail(AUDIO_ERROR_NOT_INITIALISED, AudioHandle(0));
  if (!url || !*url || (flags & ~STREAM_OPEN_METADATA) != 0) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, AudioHandle(0));
  HttpSource::Limits limits;
  {
    std::lock_guard lock(lib.mutex);
    limits = lib.limits;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline already passed, or a cancel already set, fails with 31 before any connection or
  // thread is created.
  if (left <= std::chrono::milliseconds(0) || (cancelled && *cancelled))
    return fail(AUDIO_ERROR_NO_INTERNET, AudioHandle(0));
  auto stream = std::make_unique<AudioStream>(url, (flags & STREAM_OPEN_METADATA) != 0, lib.output.format(), limits);
  // Waits the shorter of the two: with a 10 s connect timeout and 3 s left, it waits 3 s.
  int result = stream->open(std::min(limits.connectTimeout, left), cancelled);
  // The unique_ptr destroys the failed stream here, and its destructor halts it.
  if (result != AUDIO_OK) return fail(result, AudioHandle(0));
  AudioStream* raw = stream.get();
  AudioHandle handle;
  {
    std::lock_guard lock(lib.mutex);
    // Skips 0, which means failure, and handles still in use, so a wrapped counter never hands out
    // a live handle twice.
    do {
      handle = ++lib.lastHandle;
    } while (handle == 0 || lib.streams.count(handle));
    lib.streams[handle].stream = std::move(stream);
  }
  // Attached only once opened and registered; mixInto still ignores it until streamPlay sets it
  // started.
  lib.output.attach(raw);
  return succeed(handle);
}

}  // namespace

AudioHandle streamOpenUrl(const char* url, uint32_t offset, uint32_t flags, const char* saveFile) {
  // Saving a copy and starting at an offset are not offered for internet
  // streams.
  if (offset != 0 || saveFile) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, AudioHandle(0));
  // With no cancel flag and the latest possible deadline, only the connect timeout bounds the
  // open.
  return openStream(url, flags, nullptr, std::chrono::steady_clock::time_point::max());
}

AudioHandle streamOpenUrlUntil(const char* url, uint32_t flags, const std::atomic<bool>& cancelled,
                               std::chrono::steady_clock::time_point deadline) {
  return openStream(url, flags, &cancelled, deadline);
}

bool streamPlay(AudioHandle handle, bool /*flush: a live stream has no position to rewind*/, uint32_t flags) {
  // The handle is checked before the flags, so an unknown handle reports 5 even with bad flags.
  // play changes state under the output lock so the callback sees it between periods.
  AudioStream* stream = find(handle);
  if (!stream) return false;
  if (flags != 0) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, false);
  Library& lib = library();
  Output::Lock lock(lib.output);
  return stream->play() ? succeed(true) : fail(AUDIO_ERROR_NOT_PLAYING, false);
}

bool streamFree(AudioHandle handle) {
  Library& lib = library();
  std::unique_ptr<AudioStream> stream;
  {
    // Removed from the table first so no other call can find it, then detached from the output,
    // then destroyed; destruction halts the transfer and joins the decoder thread.
    std::lock_guard lock(lib.mutex);
    auto it = lib.streams.find(handle);
    if (it == lib.streams.end()) return fail(AUDIO_ERROR_HANDLE, false);
    stream = std::move(it->second.stream);
    lib.streams.erase(it);
  }
  lib.output.detach(stream.get());
  stream.reset();  // ends its transfer and thread
  return succeed(true);
}

bool channelSetVolume(AudioHandle handle, int rate, int volume, int pan) {
  AudioStream* stream = find(handle);
  if (!stream) return false;
  if (rate != 0) return fail(AUDIO_ERROR_SAMPLE_RATE, false);
  if (volume < 0 || volume > 100 || pan < -100 || pan > 100) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, false);
  // Percent becomes a Q15 gain and pan scales down one side: 50 % at pan 40 gives 16384 right and
  // 16384*60/100 = 9830 left.
  stream->setVolume(volume, pan);
  return succeed(true);
}

bool channelPause(AudioHandle handle) {
  AudioStream* stream = find(handle);
  if (!stream) return false;
  // A stream not yet started is left as it is by pause, yet the call still succeeds.
  if (stream->state() == CHANNEL_STOPPED) return fail(AUDIO_ERROR_NOT_PLAYING, false);
  Output::Lock lock(library().output);
  stream->pause();
  return succeed(true);
}

bool channelStop(AudioHandle handle) {
  AudioStream* stream = find(handle);
  if (!stream) return false;
  {
    Output::Lock lock(library().output);
    // stop runs under the output lock, while halt runs outside it because it joins the decoder
    // thread; halt clears the ring of a stopped stream, and the handle stays registered.
    stream->stop();
  }
  stream->halt();
  return succeed(true);
}

int channelIsActive(AudioHandle handle) {
  AudioStream* stream = find(handle);
  // An unknown handle reads as stopped, with error 5 set by find.
  if (!stream) return CHANNEL_STOPPED;
  return succeed(stream->state());
}

const char* streamTags(AudioHandle handle, uint32_t type) {
  Entry* entry = nullptr;
  AudioStream* stream = find(handle, &entry);
  if (!stream) return nullptr;
  if (type < TAGS_HTTP || type > TAGS_META) return fail(AUDIO_ERROR_ILLEGAL_TYPE, static_cast<const char*>(nullptr));
  HttpSource::Tags tags = stream->tags();
  // Each type has its own buffer, rewritten on every successful call; a failed call leaves it as
  // it was.
  std::string& text = entry->tagText[type - TAGS_HTTP];
  const std::vector<std::string>& lines = tags.headerLines;
  bool present = false;
  if (type == TAGS_META) {
    present = tags.metadata.has_value();
    if (present) text = *tags.metadata;
  } else if (!lines.empty()) {
    const std::string& status = lines.front();
    // A response like "HTTP/1.1 200 OK" with an "icy-name" header (matched case-insensitively) is
    // both HTTP and ICY, and both lists hold the same lines.
    present = type == TAGS_HTTP ? status.compare(0, 5, "HTTP/") == 0
                                : status.compare(0, 3, "ICY") == 0 || hasIcyHeader(lines);
    if (present) joinList(lines, text);
  }
  if (!present) return fail(AUDIO_ERROR_NOT_AVAILABLE, static_cast<const char*>(nullptr));
  return succeed(static_cast<const char*>(text.c_str()));
}

uint32_t streamBytesRead(AudioHandle handle, uint32_t mode) {
  AudioStream* stream = find(handle);
  if (!stream) return 0;
  if (mode != 0) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, 0u);
  // Truncated to 32 bits, so counts past 4 GiB wrap around.
  return succeed(uint32_t(stream->bytesDecoded()));
}

float channelBytesToSeconds(AudioHandle handle, uint64_t bytes) {
  AudioStream* stream = find(handle);
  if (!stream) return -1.0f;
  // Before the source rate is known, the output format is used: at 44100 Hz stereo that is 176400
  // bytes/s, so 352800 bytes give 2.0 s.
  return succeed(float(double(bytes) / stream->decodedBytesPerSecond()));
}

bool channelGetSpectrum(AudioHandle handle, float* buffer, uint32_t flags) {
  AudioStream* stream = find(handle);
  if (!stream) return false;
  if (!buffer || flags != SPECTRUM_FFT2048) return fail(AUDIO_ERROR_ILLEGAL_PARAMETER, false);
  Library& lib = library();
  // Paused, stalled and stopped all zero the buffer and fail with 35.
  if (stream->state() != CHANNEL_PLAYING) {
    std::fill_n(buffer, SpectrumAnalyser::kBins, 0.0f);
    return fail(AUDIO_ERROR_NOT_AVAILABLE, false);
  }
  Library::LastSpectrum& last = lib.lastSpectrum;
  // The cache is reused only for the same handle, with no mix since and before unchangedUntil. One
  // cache serves all handles, so alternating between handles recomputes every time.
  if (last.handle == handle && last.mixes == stream->mixes() && stream->clockNanos() < last.unchangedUntil) {
    std::copy(last.magnitudes.begin(), last.magnitudes.end(), buffer);
    return succeed(true);
  }
  std::array<float, SpectrumAnalyser::kSize> samples;
  {
    // Under the output lock the callback cannot mix between reading the count and copying. mixInto
    // counts before it writes history, so an equal count later means the history is unchanged.
    Output::Lock lock(lib.output);
    last.mixes = stream->mixes();
    last.unchangedUntil = stream->copyHistory(samples.data());
  }
  last.handle = handle;
  // The FFT runs after the lock is released so it does not delay the callback.
  lib.analyser.analyse(samples.data(), buffer);
  std::copy_n(buffer, SpectrumAnalyser::kBins, last.magnitudes.begin());
  return succeed(true);
}

int64_t channelFirstOutputNanos(AudioHandle handle) {
  AudioStream* stream = find(handle);
  // An unknown handle gives 0 and error 5; on success the last error is left untouched.
  return stream ? stream->firstOutputNanos() : 0;
}
