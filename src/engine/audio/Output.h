// The sound output: one SDL device, opened once and kept, whose callback
// mixes the playing streams.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "AudioStream.h"

class Output {
 public:
  ~Output();
  // AUDIO_OK or the error code.
  int open(int device, int frequency);
  bool isOpen() const { return device_ != 0; }
  void start();
  void pause();
  AudioStream::Format format() const;

  void attach(AudioStream* stream);
  void detach(AudioStream* stream);

  // Keeps the callback out while it lives.
  class Lock {
   public:
    explicit Lock(const Output& output) : device_(output.device_) { SDL_LockAudioDevice(device_); }
    ~Lock() { SDL_UnlockAudioDevice(device_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SDL_AudioDeviceID device_;
  };

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int length);
  void mix(int16_t* out, int frames);

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::vector<AudioStream*> streams_;
  std::vector<int32_t> sums_;
};
