// Which error code of AudioApi.h a failed transfer gets (the table of codes
// and their meaning is in AudioApi.h).
#pragma once

#include <curl/curl.h>

int audioErrorFromCurl(CURLcode result);
