// The texts of the audio library's error codes 0-37.
#pragma once

// The text of code, nullptr for a code outside 0-37.
const char* audioErrorCodeText(int code);
