// Resident memory while a live stream plays for ten minutes, decoded as
// fast as the machine allows: the stream decoder reads ten minutes of MP3,
// Ogg Vorbis and AAC from memory, as from a server that cannot seek, and
// the resident memory is read after every stream minute. The label shows
// that curve in kB; growth_kB_per_min is its slope from the first minute
// to the last, 0 for a flat curve.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "EncodedTone.h"
#include "ResidentMemory.h"
#include "StreamDecoder.h"

namespace {

constexpr int kMinutes = 10;

void decodeTenMinutes(benchmark::State& state, const std::string& outputOptions) {
  const std::string stream = encodedTone(kMinutes * 60, outputOptions);
  if (stream.empty()) return state.SkipWithError("ffmpeg could not encode the tone");
  for (auto _ : state) {
    size_t position = 0;
    StreamDecoder decoder(
        [&](uint8_t* buffer, size_t size) {
          const size_t n = std::min(size, stream.size() - position);
          std::memcpy(buffer, stream.data() + position, n);
          position += n;
          return n;
        },
        44100, 2);
    if (!decoder.open()) return state.SkipWithError("the stream does not open");
    uint64_t frames = 0;
    std::vector<long> curve;
    const auto sink = [&](const int16_t*, int count) {
      frames += uint64_t(count);
      if (frames >= uint64_t(curve.size() + 1) * 60 * 44100) curve.push_back(residentKilobytes());
      return true;
    };
    while (decoder.decodeNext(sink)) {
    }
    if (curve.size() < 2) return state.SkipWithError("less than two minutes decoded");
    std::string label;
    for (long kilobytes : curve) label += (label.empty() ? "" : " ") + std::to_string(kilobytes);
    state.SetLabel(label);
    state.counters["growth_kB_per_min"] = double(curve.back() - curve.front()) / double(curve.size() - 1);
  }
}

void bmMp3(benchmark::State& state) {
  decodeTenMinutes(state, "-ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3");
}
void bmVorbis(benchmark::State& state) { decodeTenMinutes(state, "-ac 2 -c:a libvorbis -b:a 128k -f ogg"); }
void bmAac(benchmark::State& state) { decodeTenMinutes(state, "-ac 2 -c:a aac -b:a 128k -f adts"); }

BENCHMARK(bmMp3)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(bmVorbis)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(bmAac)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
