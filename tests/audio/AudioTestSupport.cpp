/*
 * Sets up the shared audio output and builds scripted responses for the audio tests. testOutput
 * opens the library once on SDL's disk driver into a temporary file. The other helpers poll with a
 * deadline and assemble ICY response heads and bodies.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <thread>

DiskOutput& testOutput() {
  // Static, so the folder and its output file last until the process exits.
  static QTemporaryDir folder;
  // The lambda runs only on the first call; later calls return the same output.
  static DiskOutput* output = [] {
    std::string file = folder.filePath("sdl-output.raw").toStdString();
    // Set before audioInit so SDL picks the disk driver and writes into this file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    EXPECT_TRUE(audioInit(AUDIO_DEFAULT_DEVICE, 44100, 0)) << audioLastError();
    EXPECT_TRUE(audioStart());
    return new DiskOutput(file);
  }();
  return *output;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    // Once the deadline has passed, the function returns false without checking the condition
    // again.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string responseHead(const std::string& status, const std::vector<std::string>& headers) {
  std::string head = status + "\r\n";
  for (const std::string& header : headers) head += header + "\r\n";
  return head + "\r\n";
}

std::string pattern(size_t size) {
  std::string audio(size, '\0');
  // 13 is odd, so every 256 consecutive bytes take each byte value once: i=0 gives 1, i=1 gives
  // 14.
  for (size_t i = 0; i < size; ++i) audio[i] = char(i * 13 + 1);
  return audio;
}

IcyResponse response(std::string head, std::string audio) {
  IcyResponse result;
  result.head = std::move(head);
  result.audio = std::move(audio);
  return result;
}

IcyResponse toneResponse(const std::string& format, double frequency, double seconds) {
  IcyResponse response;
  // The content type follows the encoded format, so the player reads the stream as that format.
  response.head = responseHead(
      "ICY 200 OK", {"icy-name:Test Tone", "icy-genre:Sine", "icy-br:128", "content-type:" + contentTypeOf(format)});
  response.audio = encodeTone(format, frequency, seconds);
  return response;
}
