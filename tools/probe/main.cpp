// davozazu-probe [--seconds N] [--volume P] URL
// Plays URL through the audio library for N seconds (default 10) at
// volume P percent (default 100) and prints one record per line:
//   open HANDLE MILLISECONDS     or   error CODE TEXT (exit status 1)
//   icy LIST / http LIST         the header lists, joined with ";" ("-" when none)
//   meta STRING                  each time the stream's metadata changes
//   state N                      each change of the channel's state
//   bytes N / seconds S          at the end: stream bytes decoded, as seconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "AudioApi.h"
#include "AudioErrorText.h"
#include "StreamTags.h"

namespace {

// A tag list as the player joins it, "-" when there is none.
std::string joinList(const char* list) { return list ? joinTagList(list).toStdString() : "-"; }

int failure() {
  int code = audioLastError();
  const char* text = audioErrorCodeText(code);
  std::printf("error %d %s\n", code, text ? text : "unknown error");
  return 1;
}

int usage() {
  std::fprintf(stderr, "usage: davozazu-probe [--seconds N] [--volume P] URL\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int volume = 100;
  const char* url = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--volume") == 0 && i + 1 < argc)
      volume = std::atoi(argv[++i]);
    else if (!url && argv[i][0] != '-')
      url = argv[i];
    else
      return usage();
  }
  if (!url || seconds < 0 || volume < 0 || volume > 100) return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  using Clock = std::chrono::steady_clock;
  if (!audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0)) return failure();
  audioStart();
  auto begin = Clock::now();
  AudioHandle handle = streamOpenUrl(url, 0, STREAM_OPEN_METADATA, nullptr);
  if (!handle) return failure();
  auto opened = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
  std::printf("open %u %lld\n", handle, static_cast<long long>(opened));
  streamPlay(handle, true, 0);
  channelSetVolume(handle, 0, volume, 0);
  std::printf("icy %s\n", joinList(streamTags(handle, TAGS_ICY)).c_str());
  std::printf("http %s\n", joinList(streamTags(handle, TAGS_HTTP)).c_str());

  std::string meta;
  int state = -1;
  auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    if (const char* now = streamTags(handle, TAGS_META); now && meta != now) {
      meta = now;
      std::printf("meta %s\n", now);
    }
    int active = channelIsActive(handle);
    if (active != state) {
      state = active;
      std::printf("state %d\n", state);
    }
    if (state == CHANNEL_STOPPED || Clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  channelStop(handle);
  uint32_t bytes = streamBytesRead(handle, 0);
  std::printf("bytes %u\n", bytes);
  std::printf("seconds %.3f\n", channelBytesToSeconds(handle, bytes));
  streamFree(handle);
  audioStop();
  return 0;
}
