// Public interface of the audio library: internet streams (HTTP/HTTPS with
// ICY metadata) decoded and played on the library's own threads. Calls may
// come from any thread (the handle table is locked, the last error is kept
// per thread); the player opens every stream on a worker thread. Every
// call returns at once, except streamOpenUrl, which returns when the stream
// plays or has failed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

using AudioHandle = uint32_t;  // 0 = none or failure

// Flags and arguments.
constexpr uint32_t STREAM_OPEN_METADATA = 0x400000;  // ask the server for ICY metadata
constexpr uint32_t SPECTRUM_FFT2048 = 0x80000002;    // 2048-sample FFT, 1024 magnitudes
constexpr int AUDIO_DEFAULT_DEVICE = -1;

// streamTags types.
constexpr uint32_t TAGS_HTTP = 3;  // HTTP header lines, status line first
constexpr uint32_t TAGS_ICY = 4;   // ICY header lines, status line first
constexpr uint32_t TAGS_META = 5;  // the last stream metadata block

// channelIsActive results.
constexpr int CHANNEL_STOPPED = 0;
constexpr int CHANNEL_PLAYING = 1;
constexpr int CHANNEL_STALLED = 2;
constexpr int CHANNEL_PAUSED = 3;

// Error codes of audioLastError; the player shows them with the texts of
// the AudioErrors unit (0-37), any other code as unknown. When each is
// returned:
//   3  audioInit: the sound system or the output device cannot be opened
//   5  a call with a handle that streamOpenUrl did not return (or freed)
//   6  streamOpenUrl: the server sent no audio that could be decoded
//      (unknown format, an empty body, non-audio bytes; also when 16 KiB
//      or more of them came slowly and none decoded within the connect
//      timeout)
//   8  a call that needs the output before a successful audioInit
//   14 audioInit called again after it succeeded
//   20 an argument out of range (null URL, volume beyond 0-100, flags)
//   23 audioInit: no such output device
//   24 streamPlay on a stopped channel (its connection is closed)
//   25 audioInit: an illegal output rate; channelSetVolume: a rate other than 0
//   31 streamOpenUrl: no connection (host unknown, refused, reset, timed
//      out, the server's answer was not HTTP/ICY, an HTTP error status,
//      too many redirects, a header block beyond 64 KiB, TLS failures, too
//      few body bytes within the connect timeout to decode any)
//   35 channelGetSpectrum: nothing is being heard
//   37 anything else
enum AudioErrorCode : int {
  AUDIO_OK = 0,
  AUDIO_ERROR_MEMORY = 1,
  AUDIO_ERROR_OPEN = 2,
  AUDIO_ERROR_DRIVER = 3,
  AUDIO_ERROR_HANDLE = 5,
  AUDIO_ERROR_FORMAT = 6,
  AUDIO_ERROR_NOT_INITIALISED = 8,
  AUDIO_ERROR_NOT_STARTED = 9,
  AUDIO_ERROR_ALREADY_INITIALISED = 14,
  AUDIO_ERROR_ILLEGAL_TYPE = 19,
  AUDIO_ERROR_ILLEGAL_PARAMETER = 20,
  AUDIO_ERROR_DEVICE = 23,
  AUDIO_ERROR_NOT_PLAYING = 24,
  AUDIO_ERROR_SAMPLE_RATE = 25,
  AUDIO_ERROR_NO_INTERNET = 31,
  AUDIO_ERROR_NOT_AVAILABLE = 35,
  AUDIO_ERROR_OTHER = 37,
  AUDIO_ERROR_UNKNOWN = -1,
};

// Opens the output device (-1 = default) at the given rate; flags 0.
// Returns true when the output is ready.
bool audioInit(int device, uint32_t frequency, uint32_t flags);
// Starts the output; returns true on success.
bool audioStart();
// Stops the output and every stream.
void audioStop();
// Code of the last failure of a call on this thread (AUDIO_OK after success).
int audioLastError();

// Connects to url (http or https, at most 5 redirects) and decodes until
// the first samples are ready; offset 0, flags 0 or STREAM_OPEN_METADATA,
// saveFile nullptr. Returns the stream handle, 0 on failure; never takes
// longer than the connect timeout (10 s).
AudioHandle streamOpenUrl(const char* url, uint32_t offset, uint32_t flags, const char* saveFile);
// streamOpenUrl (offset 0, no copy) that also gives up, failing with 31, at
// deadline and soon after cancelled turns true (it is looked at several
// times a second), whatever comes first.
AudioHandle streamOpenUrlUntil(const char* url, uint32_t flags, const std::atomic<bool>& cancelled,
                               std::chrono::steady_clock::time_point deadline);
// Starts the channel, or resumes it after channelPause; flags 0. A live
// stream has nothing to flush. Fails after channelStop.
bool streamPlay(AudioHandle handle, bool flush, uint32_t flags);
// Ends the stream's connection and releases it; also while it plays.
bool streamFree(AudioHandle handle);

// rate 0 (the stream's own; no other rate is offered), volume 0-100
// percent, pan -100..100 (0 = centre). Takes effect at once.
bool channelSetVolume(AudioHandle handle, int rate, int volume, int pan);
bool channelPause(AudioHandle handle);
// Stops playback; the handle stays valid until streamFree.
bool channelStop(AudioHandle handle);
// CHANNEL_STOPPED (not started, stopped, failed, or ended and played
// out), CHANNEL_PLAYING, CHANNEL_STALLED (connected, buffer ran dry) or
// CHANNEL_PAUSED.
int channelIsActive(AudioHandle handle);

// TAGS_ICY / TAGS_HTTP: a list of NUL-terminated strings ended by an empty
// string; TAGS_META: one NUL-terminated string. nullptr when there is none.
// The ICY list exists when the status line begins with "ICY" or any header
// begins with "icy-"; the HTTP list when it begins with "HTTP/". Lines are
// the final response's, as received, without CR LF. The pointer stays
// valid until the next streamTags call for this handle and type, or
// streamFree.
const char* streamTags(AudioHandle handle, uint32_t type);
// Mode 0: bytes of the stream's data handed to the decoder so far.
uint32_t streamBytesRead(AudioHandle handle, uint32_t mode);
// Converts a byte count into seconds of the stream's decoded audio: bytes /
// (its sample rate * channels * 2).
float channelBytesToSeconds(AudioHandle handle, uint64_t bytes);
// Fills buffer with SPECTRUM_FFT2048: 1024 magnitudes of the last 2048
// samples heard (mono mix, before the volume; Hann window, a full-scale
// sine gives 1.0 in its bin). Zeros, and false, unless the channel plays.
bool channelGetSpectrum(AudioHandle handle, float* buffer, uint32_t flags);
