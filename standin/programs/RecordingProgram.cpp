// The browser, the mail program and send-pr of the installation, as far as
// the program is concerned: each writes down how it was started (a record
// with event=start) and, before it ends, a record with event=end.
//
// VT_STANDIN_PROGRAM_NAME is set at build time: "browser", "sylpheed" or
// "send-pr". The time each one stays alive comes from its own environment
// variable (VT_BROWSER_WAIT_MS, VT_MAIL_WAIT_MS, VT_SENDPR_WAIT_MS);
// VT_STANDIN_EXIT_STATUS chooses the exit status.
#include <csignal>
#include <cstdio>

#include "common/Env.h"
#include "common/Record.h"

#ifndef VT_STANDIN_PROGRAM_NAME
#error "VT_STANDIN_PROGRAM_NAME must name the program"
#endif
#ifndef VT_STANDIN_WAIT_VARIABLE
#error "VT_STANDIN_WAIT_VARIABLE must name the wait variable"
#endif
#ifndef VT_STANDIN_DEFAULT_WAIT_MS
#define VT_STANDIN_DEFAULT_WAIT_MS 0
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnTerminate(int) {
  g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = VT_STANDIN_PROGRAM_NAME;
  standin::Fields start = standin::StartFields(program, argc, argv);
  start.emplace(start.begin() + 1, "event", "start");
  standin::AppendRecord(program, start);

  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);
  const long waitMs = standin::EnvLong(VT_STANDIN_WAIT_VARIABLE, VT_STANDIN_DEFAULT_WAIT_MS);
  const bool complete = standin::SleepMs(waitMs, &g_stop);

  standin::Fields end = standin::StartFields(program, 0, nullptr);
  end.emplace(end.begin() + 1, "event", complete ? "end" : "terminated");
  standin::AppendRecord(program, end);
  return static_cast<int>(standin::EnvLong("VT_STANDIN_EXIT_STATUS", 0));
}
