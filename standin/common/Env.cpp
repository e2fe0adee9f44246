/*
 * Reads settings from the environment, with a fallback for unusable numbers, and times waits on
 * the monotonic clock, so that a change of the wall clock neither stretches nor cuts a sleep.
 * SleepMs computes one deadline and works towards it in slices, looking at the stop flag before
 * each.
 */
#include "common/Env.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace standin {

long EnvLong(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  // strtol reports overflow through errno, so an older error must be cleared first. "12x" fails at
  // *end.
  errno = 0;
  const long n = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != '\0') return fallback;
  return n;
}

bool EnvFlag(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  return std::strcmp(value, "") != 0 && std::strcmp(value, "0") != 0 &&
         strcasecmp(value, "no") != 0 && strcasecmp(value, "false") != 0;
}

long long MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool SleepMs(long ms, const volatile std::sig_atomic_t* stop) {
  // Slices keep the reaction to a stop request well under the 100 ms that
  // the program's Stop allows before it gets impatient.
  constexpr long kSliceMs = 5;
  const long long end = MonotonicMs() + ms;
  for (;;) {
    if (stop != nullptr && *stop) return false;
    const long long left = end - MonotonicMs();
    if (left <= 0) return true;
    const long slice = left < kSliceMs ? static_cast<long>(left) : kSliceMs;
    timespec ts{slice / 1000, (slice % 1000) * 1000000};
    // A signal can end nanosleep early; the next pass simply measures what is left.
    nanosleep(&ts, nullptr);
  }
}

}  // namespace standin
