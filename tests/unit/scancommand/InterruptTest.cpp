// The scan command while it runs: the progress line on a terminal only,
// and an interrupt that stops the scanner as Stop does and leaves nothing
// behind.
#include <gmock/gmock.h>
#include <signal.h>

#include "CommandFixture.h"

namespace scancommandtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string ManyFiles(int count) {
  std::string tree;
  for (int i = 0; i < count; ++i) tree += "file f" + std::to_string(i) + ".txt \"clean\"\n";
  return tree;
}

bool WaitFor(const std::function<bool()>& done, int seconds = 120) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10 * 1000);
  }
  return true;
}

TEST_F(ScanCommandTest, ShowsItsProgressOnATerminalOnly) {
  Tree(ManyFiles(8));
  // Slow enough per object for the line to be drawn more than once.
  env_["VT_SCANNER_DELAY_MS"] = "150";
  const Finished terminal = Start({tree_.path()}, true)->Wait();
  EXPECT_EQ(terminal.status, 0) << terminal.err;
  EXPECT_THAT(terminal.out, HasSubstr("objects checked"));
  EXPECT_THAT(terminal.out, HasSubstr("\r"));
  // The line is cleared before the summary, which stands on its own line.
  EXPECT_THAT(terminal.out, HasSubstr("\r\033[KScan finished: 8 objects checked"));

  const Finished pipe = Run({tree_.path()});
  EXPECT_EQ(pipe.status, 0);
  EXPECT_THAT(pipe.out, Not(HasSubstr("\r")));
  EXPECT_THAT(pipe.out, Not(HasSubstr("\033")));
  EXPECT_THAT(pipe.out, HasSubstr("Scan finished: 8 objects checked"));

  const Finished quiet = Start({"--quiet", tree_.path()}, true)->Wait();
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

struct StopCase {
  const char* name;
  bool pty;
  int signal;        // sent to the command's process
  const char* type;  // typed on its terminal instead
};

TEST_F(ScanCommandTest, AnInterruptStopsTheScanAndLeavesNothingBehind) {
  const StopCase cases[] = {
      {"SIGINT", false, SIGINT, ""},
      {"SIGTERM", false, SIGTERM, ""},
      // Ctrl-C reaches the scanner too, which is in the same process group.
      {"Ctrl-C on the terminal", true, 0, "\x03"},
  };
  Tree(ManyFiles(60));
  // The whole scan would take a minute.
  env_["VT_SCANNER_DELAY_MS"] = "1000";
  std::size_t started = 0;
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Running> command = Start({tree_.path()}, c.pty);
    ASSERT_TRUE(WaitFor([&] { return ScannerStarts().size() > started; })) << command->Out();
    const ScannerStart scanner = ScannerStarts().back();
    started = ScannerStarts().size();
    if (c.signal)
      kill(command->pid(), c.signal);
    else
      command->Type(c.type);
    const Finished f = command->Wait();
    EXPECT_EQ(f.status, 2) << f.out << f.err;
    EXPECT_THAT(f.out, HasSubstr("Scan stopped: "));
    // The scanner is gone, and so are the run's two files.
    EXPECT_NE(kill(scanner.pid, 0), 0);
    ASSERT_EQ(scanner.argv.size(), 4u);
    EXPECT_FALSE(testsupport::Exists(scanner.argv[2].substr(3))) << scanner.argv[2];
    EXPECT_FALSE(testsupport::Exists(scanner.argv[3].substr(5))) << scanner.argv[3];
    const std::vector<history::RunRecord> runs = History();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].ending, history::RunEnding::Stopped);
    EXPECT_LT(runs[0].checked, 60u);
  }
}

// Findings made before the stop still count.
TEST_F(ScanCommandTest, AStoppedScanWithDetectionsExitsWithOne) {
  Tree("file a0.txt sig:Vt.Cli.Plain\n" + ManyFiles(60));
  env_["VT_SCANNER_DELAY_MS"] = "500";
  std::unique_ptr<Running> command = Start({tree_ / "a0.txt", tree_.path()}, true);
  // The progress line counts the first object once its verdict is in.
  ASSERT_TRUE(WaitFor([&] { return command->Out().find("1 object checked") != std::string::npos; }))
      << command->Out();
  kill(command->pid(), SIGINT);
  const Finished f = command->Wait();
  EXPECT_EQ(f.status, 1) << f.out << f.err;
  EXPECT_THAT(f.out, HasSubstr(tree_ / "a0.txt: infected with Vt.Cli.Plain"));
  EXPECT_THAT(f.out, HasSubstr("Scan stopped: "));
}

}  // namespace
}  // namespace scancommandtest
