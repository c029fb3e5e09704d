// Waiting in tests: the event loop runs until a condition holds or a
// generous deadline passes. Never a fixed sleep.
#pragma once

#include <functional>

namespace ircpeer {

constexpr int kDeadlineMs = 20000;

// Runs the event loop until condition() is true; false when the deadline
// passed first.
bool WaitUntil(const std::function<bool()>& condition, int deadlineMs = kDeadlineMs);

}  // namespace ircpeer
