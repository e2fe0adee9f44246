// The worker processes of a run: they scan at the configuration's
// ScanPriority, while the process that walks and writes the report keeps
// the priority the run was started with.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"

namespace vtclam::test {
namespace {

using namespace std::chrono_literals;

// The nice value of a process, from /proc; nullopt when it is gone.
std::optional<int> Nice(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // The state is field 3; the nice value is field 19.
  for (int i = 3; i < 19 && fields >> field;) ++i;
  int nice = 0;
  if (!(fields >> nice)) return std::nullopt;
  return nice;
}

std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t c; in >> c;) out.push_back(c);
  return out;
}

struct PriorityCase {
  const char* setting;
  int nice;  // what a worker may be given (0: the run's own)
};

TEST(WorkerTest, WorkersScanAtTheScanPriority) {
  const int own = getpriority(PRIO_PROCESS, 0);
  const PriorityCase cases[] = {
      {"0", 0}, {"7", 7}, {"40", 19},  // the lowest priority there is
  };
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(std::string("ScanPriority = ") + c.setting);
    // A priority above the run's own needs a right: without it the
    // workers keep the run's.
    const int expected = c.nice == 0 || (c.nice < own && geteuid() != 0) ? own : c.nice;
    EngineFixture f;
    // Read as zeros, slowly enough that the workers are still at it.
    f.File("slow-a.bin", "");
    f.File("slow-b.bin", "");
    ASSERT_EQ(truncate(f.Path("slow-a.bin").c_str(), 1000 << 20), 0);
    ASSERT_EQ(truncate(f.Path("slow-b.bin").c_str(), 1000 << 20), 0);
    f.keys["ScanPriority"] = c.setting;
    testsupport::TempDir runtime("vt-engine-runtime", 0700);
    standin::test::ChildOptions options;
    options.env["XDG_RUNTIME_DIR"] = runtime.path();
    options.env["VANTOR_CLAMAV_WORKERS"] = "2";
    standin::test::Child child(f.Command({f.Path("slow-a.bin"), f.Path("slow-b.bin")}), options);
    ASSERT_TRUE(WaitLoaded(child)) << child.Out() << child.Err();
    // The workers set their priority as they start.
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      seen.clear();
      for (pid_t worker : Children(child.pid())) {
        if (const auto nice = Nice(worker)) seen.push_back(*nice);
      }
      if ((seen == std::vector<int>{expected, expected}) ||
          std::chrono::steady_clock::now() > deadline)
        break;
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen, (std::vector<int>{expected, expected}));
    EXPECT_EQ(Nice(child.pid()), own) << "the walk and the report keep the run's priority";
    child.Signal(SIGUSR1);
    ASSERT_TRUE(child.Wait(30s)) << "no end after SIGUSR1";
  }
}

}  // namespace
}  // namespace vtclam::test
