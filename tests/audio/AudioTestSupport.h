// What the audio tests share: the library's output on the SDL disk driver
// (opened once per process, into a file of its own), polling, and a
// scripted server with a stream of a test tone.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "AudioApi.h"
#include "IcyServer.h"
#include "TestAudio.h"

// Opens the output once (disk driver) and returns what it writes.
DiskOutput& testOutput();

// Polls condition every 5 ms until it holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// A response head with the given status line and header lines.
std::string responseHead(const std::string& status, const std::vector<std::string>& headers);

// size bytes of every value, standing in for audio.
std::string pattern(size_t size);

// A response of head and audio, nothing else set.
IcyResponse response(std::string head, std::string audio);

// An ICY response with audio of format and the usual station headers.
IcyResponse toneResponse(const std::string& format, double frequency = 440, double seconds = 20);
