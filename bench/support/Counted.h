// Marks the stretch of a benchmark run whose instructions callgrind is to
// count; outside valgrind these do nothing. Under
// `valgrind --tool=callgrind --instr-atstart=no` only what every thread of
// the program runs between CountFrom and CountTo is counted (instrumenting
// is switched for the whole process, where collecting would be switched
// for the calling thread alone).
#pragma once

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VT_BENCH_HAVE_CALLGRIND 1
#endif
#endif

namespace bench {

inline void CountFrom() {
#ifdef VT_BENCH_HAVE_CALLGRIND
  CALLGRIND_START_INSTRUMENTATION;
#endif
}

inline void CountTo() {
#ifdef VT_BENCH_HAVE_CALLGRIND
  CALLGRIND_STOP_INSTRUMENTATION;
#endif
}

}  // namespace bench
