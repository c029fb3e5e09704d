// Waiting in tests without blocking the event loop.
#pragma once

#include <functional>

// Runs the event loop until condition holds, at most timeoutMs; returns
// whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
