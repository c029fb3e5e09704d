#include "Output.h"

#include <algorithm>

#include "AudioApi.h"

Output::~Output() {
  if (device_) SDL_CloseAudioDevice(device_);
}

int Output::open(int device, int frequency) {
  if (frequency < 8000 || frequency > 192000) return AUDIO_ERROR_SAMPLE_RATE;
  // SDL would take SIGINT and SIGTERM for itself and only queue an event
  // for them; the program using this library keeps its own handling.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AUDIO_ERROR_DRIVER;
  const char* name = nullptr;
  if (device != AUDIO_DEFAULT_DEVICE) {
    if (device < 0 || device >= SDL_GetNumAudioDevices(0)) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return AUDIO_ERROR_DEVICE;
    }
    name = SDL_GetAudioDeviceName(device, 0);
  }
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // 46 ms at 44.1 kHz: the first sample is still heard soon, and the
  // output thread wakes 21 times a second (the analyser's window still
  // moves 43 times a second, see AudioStream::copyHistory).
  want.samples = 2048;
  want.callback = &Output::callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(name, 0, &want, &spec_, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return AUDIO_ERROR_DRIVER;
  }
  sums_.resize(size_t(spec_.samples) * spec_.channels);
  return AUDIO_OK;
}

void Output::start() { SDL_PauseAudioDevice(device_, 0); }

void Output::pause() { SDL_PauseAudioDevice(device_, 1); }

AudioStream::Format Output::format() const { return {spec_.freq, spec_.channels, spec_.samples}; }

void Output::attach(AudioStream* stream) {
  Lock lock(*this);
  streams_.push_back(stream);
}

void Output::detach(AudioStream* stream) {
  Lock lock(*this);
  std::erase(streams_, stream);
}

void SDLCALL Output::callback(void* self, Uint8* stream, int length) {
  auto* output = static_cast<Output*>(self);
  int frameBytes = int(sizeof(int16_t)) * output->spec_.channels;
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = length / frameBytes;
  int chunk = output->spec_.samples;
  for (int done = 0; done < frames; done += chunk)
    output->mix(out + size_t(done) * output->spec_.channels, std::min(chunk, frames - done));
}

void Output::mix(int16_t* out, int frames) {
  size_t count = size_t(frames) * spec_.channels;
  std::fill_n(sums_.begin(), count, 0);
  for (AudioStream* stream : streams_) stream->mixInto(sums_.data(), frames);
  for (size_t i = 0; i < count; ++i) out[i] = int16_t(std::clamp(sums_[i], -32768, 32767));
}
