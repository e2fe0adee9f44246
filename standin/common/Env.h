// Small helpers the stand-ins share: environment numbers and sleeps that a
// stop request cuts short.
#pragma once

#include <csignal>

namespace standin {

// The value of the environment variable as a number, or `fallback` when
// it is unset, empty or not a whole number.
long EnvLong(const char* name, long fallback);
// True when the variable is set to anything but "", "0", "no" or "false".
bool EnvFlag(const char* name);

// Sleeps `ms` milliseconds in short slices and returns early (false) as
// soon as *stop becomes non-zero. A null `stop` never ends it early.
bool SleepMs(long ms, const volatile std::sig_atomic_t* stop);

// Monotonic milliseconds.
long long MonotonicMs();

}  // namespace standin
