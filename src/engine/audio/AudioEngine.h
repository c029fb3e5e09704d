// Library-internal settings and measurements beside the calls of AudioApi.h,
// for the tests and benchmarks.
#pragma once

#include <cstdint>

#include "AudioApi.h"
#include "HttpSource.h"

// Limits of the streams opened from now on (connect/open timeout, silence
// that ends a stream, header size).
void audioSetTransferLimits(const HttpSource::Limits& limits);
// When the stream's first sample reached the output (steady clock,
// nanoseconds since its epoch); 0 before or for an invalid handle.
int64_t channelFirstOutputNanos(AudioHandle handle);
