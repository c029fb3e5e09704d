// Which error code of audio.h a failed transfer gets (the table of codes
// and their meaning is in audio.h).
#pragma once

#include <curl/curl.h>

int audioErrorFromCurl(CURLcode result);
