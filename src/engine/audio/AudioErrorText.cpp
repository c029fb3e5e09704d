/*
 * Maps an audio library error code to its display text by indexing a fixed table, so a code's
 * number is its position in the list. Any code without an entry, including negative ones, gives
 * nullptr, and the caller shows that as unknown.
 */
#include "AudioErrorText.h"

#include <iterator>

// The table holds pointers to string literals, so a returned text stays valid for the whole run
// and must not be freed.
const char* audioErrorCodeText(int code) {
  static const char* const texts[] = {
      "all is OK",
      "memory error",
      "can't open the file",
      "can't find a free sound driver",
      "the sample buffer was lost - please report this!",
      "invalid handle",
      "unsupported format",
      "invalid playback position",
      "Init has not been successfully called",
      "Start has not been successfully called",
      "can't initialize CD",
      "CDInit has not been successfully called",
      "no CD in drive",
      "can't play the selected CD track",
      "already initialized",
      "CD has no volume control",
      "not paused",
      "not an audio track",
      "can't get a free channel",
      "an illegal type was specified",
      "an illegal parameter was specified",
      "no 3D support",
      "no EAX support",
      "illegal device number",
      "not playing",
      "illegal sample rate",
      "A3D.DLL is not installed",
      "the stream is not a file stream (WAV/MP3/MP2/MP1/OGG)",
      "no hardware voices available",
      "synchronizers have been disabled",
      "the MOD music has no sequence data",
      "no internet connection could be opened",
      "couldn't create the file",
      "effects are not enabled",
      "the channel is playing",
      "requested data is not available",
      "the channel is a \"decoding channel\"",
      "some other mystery error",
  };
  // std::size ties the bound to the table itself, which has 38 entries: code 37 gives the last
  // text, and -1 (AUDIO_ERROR_UNKNOWN) or 38 give nullptr.
  return code >= 0 && code < int(std::size(texts)) ? texts[code] : nullptr;
}
