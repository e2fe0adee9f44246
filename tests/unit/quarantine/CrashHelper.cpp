// Runs one change of the quarantine and kills itself with SIGKILL the
// n-th time the change reaches the named step, as a crash or a power cut
// would stop the program there.
//
//   quarantine_crash_helper STEP N move STORE PATH DETECTION
//   quarantine_crash_helper STEP N restore STORE ID [TARGET]
//   quarantine_crash_helper STEP N delete STORE ID
//
// Exits 0 when the change finished without reaching the step N times,
// 1 when it failed (the reason on stderr), 2 on a wrong call.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quarantine/StepHook.h"
#include "quarantine/Store.h"

namespace {

quarantine::Step g_step = quarantine::Step::kCount;
long g_left = 0;

void Hook(quarantine::Step step) {
  if (step == g_step && --g_left == 0) kill(getpid(), SIGKILL);
}

int Usage() {
  std::fprintf(stderr, "usage: quarantine_crash_helper STEP N move|restore|delete STORE ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return Usage();
  for (int s = 0; s < static_cast<int>(quarantine::Step::kCount); ++s) {
    if (std::strcmp(argv[1], quarantine::StepName(static_cast<quarantine::Step>(s))) == 0)
      g_step = static_cast<quarantine::Step>(s);
  }
  g_left = std::atol(argv[2]);
  if (g_step == quarantine::Step::kCount || g_left < 1) return Usage();
  const std::string op = argv[3];
  std::string message;
  std::unique_ptr<quarantine::Store> store = quarantine::Store::Open(argv[4], &message);
  if (!store) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  quarantine::SetStepHook(&Hook);
  quarantine::Result result;
  if (op == "move" && argc == 7) {
    result = store->Move(argv[5], argv[6]);
  } else if (op == "restore" && (argc == 6 || argc == 7)) {
    result = store->Restore(argv[5], argc == 7 ? argv[6] : "");
  } else if (op == "delete" && argc == 6) {
    result = store->Delete(argv[5]);
  } else {
    return Usage();
  }
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return 1;
  }
  return 0;
}
