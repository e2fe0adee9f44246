// Milliseconds of the monotonic clock, for the deadlines of child processes.
#pragma once

#include <time.h>

namespace vtupdate {

inline long long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace vtupdate
