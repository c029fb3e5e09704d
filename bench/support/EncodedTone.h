#pragma once

#include <string>

// `seconds` of a 440 Hz tone with an echo, encoded by the ffmpeg tool with
// its output options (codec, bitrate, container), e.g.
// "-ac 2 -c:a libmp3lame -b:a 128k -f mp3". Empty when ffmpeg fails.
std::string encodedTone(int seconds, const std::string& outputOptions);
