// The scanner as a process: its command line, exit statuses, Stop, the
// test modes and the records it leaves.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/ScanFixture.h"

namespace standin::test {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Reads lines until one equals `wanted`.
bool ReadUntil(Child& child, const std::string& wanted, milliseconds timeout) {
  // The deadline covers the whole search. Each read gets just the time that is left, so a steady
  // flow of other lines cannot stretch the wait.
  const auto deadline = Clock::now() + timeout;
  std::string line;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // No further line in the time left means that the wanted one cannot come any more, so the
    // search ends early.
    if (!child.ReadLine(&line, left)) return false;
    if (line == wanted) return true;
  }
  return false;
}

// Builds command lines for the tests that need the process itself, its signals and its status, on
// top of the tree and configuration helpers of ScanTest.
class ProcessTest : public ScanTest {
 protected:
  std::vector<std::string> Argv(const std::vector<std::string>& targets, const Keys& keys = {},
                                const char* mode = "-fl") {
    // One target to a line, with {R} already replaced, because the scanner reads this file itself
    // and knows nothing of the placeholder.
    std::string list;
    for (const std::string& t : targets) list += Subst(t) + "\n";
    // Each call overwrites the same p.list. A command line has to be run before the next call, or
    // it will scan the later targets.
    WriteFile(tmp_ / "p.list", list);
    return {BinPath("vantor"), mode, "-@+" + (tmp_ / "p.list"), "-ini=" + Config(keys)};
  }
  ChildOptions Quiet(std::map<std::string, std::string> env = {}) {
    ChildOptions options;
    options.env = std::move(env);
    // A log folder chosen by the test is kept. Assigning without the check would overwrite it.
    if (options.env.count("VT_STANDIN_LOG_DIR") == 0) options.env["VT_STANDIN_LOG_DIR"] = "";
    return options;
  }
};

TEST_F(ProcessTest, AnythingButTheProgramsCommandLineIsAUsageError) {
  // The list and the configuration both exist, so a refusal can only come from the form of the
  // command line.
  WriteFile(tmp_ / "l", "/tmp\n");
  WriteFile(tmp_ / "c", "");
  const std::string list = "-@+" + (tmp_ / "l");
  const std::string conf = "-ini=" + (tmp_ / "c");
  // Besides missing and surplus arguments the cases cover an unknown mode, the two files in the
  // wrong order and each of them with an empty path.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-fl"},
      {"-fl", list},
      {"-xx", list, conf},
      {"-fl", conf, list},
      {"-fl", "-@+", conf},
      {"-fl", list, "-ini="},
      {"-fl", list, conf, "extra"},
      {"--help"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {BinPath("vantor")};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = RunToEnd(argv, Quiet());
    EXPECT_EQ(r.status, 2) << argv.size();
    // The usage goes to the error stream. Text on the output could be taken for a report.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: vantor -fl|-cu -@+LISTFILE -ini=CONFFILE"), std::string::npos);
  }
}

// 0 means clean, 1 found and 2 failed. A finding outweighs a failure: with a missing target and an
// infected file in one run the status is 1.
TEST_F(ProcessTest, ExitStatusSaysCleanFoundOrFailed) {
  Tree("file clean.txt \"x\"\nfile bad.txt sig:Vt.Test.Plain\n");
  EXPECT_EQ(RunToEnd(Argv({"{R}/clean.txt"}), Quiet()).status, 0);
  EXPECT_EQ(RunToEnd(Argv({"{R}/bad.txt"}), Quiet()).status, 1);
  EXPECT_EQ(RunToEnd(Argv({"{R}/missing"}), Quiet()).status, 2);
  EXPECT_EQ(RunToEnd(Argv({"{R}/missing", "{R}/bad.txt"}), Quiet()).status, 1);
}

TEST_F(ProcessTest, AConfigurationThatCannotBeReadIsAnError) {
  WriteFile(tmp_ / "l", "/tmp\n");
  const RunResult r = RunToEnd(
      {BinPath("vantor"), "-fl", "-@+" + (tmp_ / "l"), "-ini=" + (tmp_ / "none.ini")}, Quiet());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot read the configuration file"), std::string::npos);
}

// Status 2 and no line about a.txt: a scan without records must not look like a clean result.
TEST_F(ProcessTest, WithoutAnyBaseNothingIsPassedAsClean) {
  Tree("file a.txt \"x\"\n");
  const RunResult r =
      RunToEnd(Argv({"{R}"}, {{"VirusBase", "\"" + (tmp_ / "nobases") + "/*.vdb\""}}), Quiet());
  EXPECT_EQ(r.status, 2);
  // Three information lines and one message. The next checks index into them.
  ASSERT_EQ(r.lines.size(), 4u) << r.out;
  EXPECT_EQ(r.lines[2], "Total virus records: 0");
  // The message must not contain a phrase that a reader would take for a verdict.
  EXPECT_EQ(FirstPhrase(r.lines[3]), "");
  EXPECT_EQ(r.out.find("a.txt"), std::string::npos);
}

TEST_F(ProcessTest, InformationLinesComeFirst) {
  Tree("file a.txt \"x\"\n");
  const RunResult r = RunToEnd(
      Argv({"{R}"}, {{"EnginePath", "\"" + DemoData("lib/vantor32.dll") + "\""}}), Quiet());
  ASSERT_GE(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0], "Engine version: 4.0.7 stand-in");
  // rfind with position 0 tests for a prefix, as the rest of the line is not fixed here.
  EXPECT_EQ(r.lines[1].rfind("Shell version: ", 0), 0u);
  EXPECT_EQ(r.lines[2], "Total virus records: 10");
  // Raw lines carry the real path, so the expectation uses R() and not the {R} that Objects puts
  // in.
  EXPECT_EQ(r.lines[3], R("a.txt") + " - Ok");
}

// The targets keep the order of the list, b before a. The carriage returns do not become part of
// the names, and the empty line between them is no target.
TEST_F(ProcessTest, TargetsInListOrderWithDosLineEnds) {
  Tree("file b.txt \"x\"\nfile a.txt \"y\"\n");
  WriteFile(tmp_ / "dos.list", R("b.txt") + "\r\n\r\n" + R("a.txt") + "\r\n");
  const RunResult r = RunToEnd(
      {BinPath("vantor"), "-fl", "-@+" + (tmp_ / "dos.list"), "-ini=" + Config({})}, Quiet());
  EXPECT_EQ(Objects(r), (Lines{"{R}/b.txt - Ok", "{R}/a.txt - Ok"}));
}

// The request ends the pause before the next object at once. A scanner that
// waits its pause out first takes five seconds; a loaded machine adds far
// less than the bound.
TEST_F(ProcessTest, Sigusr1EndsTheScanWithoutWaitingOutThePause) {
  std::string description;
  // Numbers from 100 to 139 have the same width, so the order by name is also the order by number.
  for (int i = 0; i < 40; ++i) description += "file f" + std::to_string(100 + i) + " \"x\"\n";
  Tree(description);
  Child child(Argv({"{R}"}), Quiet({{"VT_SCANNER_DELAY_MS", "5000"}}));
  std::string line;
  // Three information lines and the first object. The pause of 5 seconds comes before that object,
  // hence the long limit.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(child.ReadLine(&line, milliseconds(20000)));
  ASSERT_EQ(line, R("f100") + " - Ok");
  const auto sent = Clock::now();
  child.Signal(SIGUSR1);
  // The scan is over when its last line is out; what the process does
  // after that (a sanitizer's exit checks) is not the scanner's doing.
  ASSERT_TRUE(ReadUntil(child, "Scan stopped on request", milliseconds(20000)));
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 2000);
  ASSERT_TRUE(child.Wait(milliseconds(5000)));
  // A stopped scan ends with 2 even though nothing was found or failed, so it cannot pass for a
  // complete clean one.
  EXPECT_EQ(child.ExitStatus(), 2);
  // f139 is the last file in name order, so its absence shows that the scan did not run on to the
  // end.
  EXPECT_EQ(child.Out().find(R("f139")), std::string::npos);
}

TEST_F(ProcessTest, Sigusr1InsideALargeFileAbortsThatObject) {
  Tree("file a.txt \"x\"\n");
  // A sparse file: many gigabytes to scan, no disk space used.
  { std::ofstream big(R("big.bin")); }
  // 16 GiB, or 17179869184 bytes. The LL is needed because the shift would overflow an int.
  ASSERT_EQ(truncate(R("big.bin").c_str(), 16LL << 30), 0);
  Child child(Argv({"{R}"}), Quiet());
  std::string line;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  // The line of a.txt arrives while the scanner is busy with big.bin.
  ASSERT_EQ(line, R("a.txt") + " - Ok");
  ASSERT_TRUE(child.Running());
  // A request between the two objects stops the scan instead: wait until
  // the scanner holds big.bin open.
  const auto opened = [&] {
    // The entries of this folder are links to the files that the process holds open.
    const std::string fds = "/proc/" + std::to_string(child.pid()) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::error_code unread;
      // A descriptor may be closed between listing and reading it. The error code then leaves an
      // empty path, which matches nothing, instead of an exception.
      if (std::filesystem::read_symlink(entry.path(), unread) == R("big.bin")) return true;
    }
    return false;
  };
  // Asks again every 5 ms and gives up after 20 seconds, so a scanner that never gets that far
  // fails the test and does not hang it.
  for (const auto until = Clock::now() + milliseconds(20000); !opened();) {
    ASSERT_LT(Clock::now(), until) << "the scanner never opened big.bin";
    std::this_thread::sleep_for(milliseconds(5));
  }
  const auto sent = Clock::now();
  child.Signal(SIGUSR1);
  // Scanning the file to its end first takes many seconds; the request is
  // seen within the next read.
  ASSERT_TRUE(ReadUntil(child, R("big.bin") + " - scanning of this object is aborted",
                        milliseconds(20000)));
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 2000);
  ASSERT_TRUE(child.Wait(milliseconds(5000)));
}

TEST_F(ProcessTest, LinesAreFlushedBeforeEveryPause) {
  Tree("file a.txt \"x\"\nfile b.txt \"y\"\n");
  const auto started = Clock::now();
  // A line held back until after the pause comes ten seconds late; a
  // loaded machine's start is far quicker.
  Child child(Argv({"{R}"}), Quiet({{"VT_SCANNER_DELAY_MS", "10000"}}));
  std::string line;
  // Just the first line is awaited. It is written before any object, so it has to arrive while the
  // first pause of 10 seconds is still running.
  ASSERT_TRUE(child.ReadLine(&line, milliseconds(20000)));
  EXPECT_EQ(line.rfind("Engine version: ", 0), 0u);
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - started).count(), 5000);
  EXPECT_TRUE(child.Running());
  child.Signal(SIGUSR1);
  // The request also cuts the pause short, otherwise this wait of 2 seconds would run out.
  EXPECT_TRUE(child.Wait(milliseconds(2000)));
}

TEST_F(ProcessTest, IgnoringSigusr1KeepsScanning) {
  std::string description;
  for (int i = 0; i < 20; ++i) description += "file f" + std::to_string(100 + i) + " \"x\"\n";
  Tree(description);
  Child child(Argv({"{R}"}),
              Quiet({{"VT_SCANNER_DELAY_MS", "30"}, {"VT_SCANNER_IGNORE_USR1", "1"}}));
  std::string line;
  // The fourth line belongs to f100, so the three read after the signal are f101, f102 and f103.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  child.Signal(SIGUSR1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  EXPECT_EQ(line, R("f103") + " - Ok");
  EXPECT_TRUE(child.Running());
  // SIGUSR1 has no effect in this mode, and SIGKILL cannot be ignored, so it is the sure way to
  // end the child.
  child.Signal(SIGKILL);
  EXPECT_TRUE(child.Wait(milliseconds(2000)));
  EXPECT_EQ(child.TermSignal(), SIGKILL);
}

TEST_F(ProcessTest, AReaderThatGoesAwayEndsTheScan) {
  std::string description;
  // 30 folders of 100 files each. With a pause of 1 ms per object a full scan takes at least 3
  // seconds, longer than the 2 seconds allowed below.
  for (int i = 0; i < 3000; ++i)
    description += "file d" + std::to_string(i / 100) + "/f" + std::to_string(i) + " \"x\"\n";
  Tree(description);
  Child child(Argv({"{R}"}), Quiet({{"VT_SCANNER_DELAY_MS", "1"}}));
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  child.CloseOut();
  ASSERT_TRUE(child.Wait(milliseconds(2000)));
  // The scanner has to end by itself with status 2 and not be killed by the broken pipe's signal.
  EXPECT_EQ(child.ExitStatus(), 2);
}

// The report mixes a tab, bytes that are not text, a zero byte, a very long run and an end without
// a line feed, so any handling by lines or C strings would show in the comparison.
TEST_F(ProcessTest, ReplayCopiesAnyReportByteForByte) {
  std::string report = "Engine version: 1\nShell version: 2\nTotal virus records: 3\n";
  report += "/win/a\tb - Ok\n";
  report += std::string("\x01\xff binary\0 bytes - Ok\n", 21);
  report += std::string(100000, 'x') + " - Ok\n";
  report += ">>/win/x.zip/y infected with Whatever\n";
  report += "no newline at the end";
  WriteFile(tmp_ / "crafted", report);
  // The configuration is not even read.
  const RunResult r =
      RunToEnd({BinPath("vantor"), "-cu", "-@+" + (tmp_ / "none"), "-ini=" + (tmp_ / "none")},
               Quiet({{"VT_SCANNER_REPLAY", tmp_ / "crafted"}}));
  // The report names an infected object and the status is still 0: a replay copies the text and
  // does not judge it.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, report);
  // A replay file that cannot be opened is a failure. The scanner does not fall back to a real
  // scan.
  const RunResult missing = RunToEnd({BinPath("vantor"), "-fl", "-@+x", "-ini=y"},
                                     Quiet({{"VT_SCANNER_REPLAY", "/nonexistent"}}));
  EXPECT_EQ(missing.status, 2);
}

TEST_F(ProcessTest, ReplayPausesPerLineAndStops) {
  WriteFile(tmp_ / "crafted", "one\ntwo\nthree\nfour\n");
  Child child({BinPath("vantor"), "-fl", "-@+x", "-ini=y"},
              Quiet({{"VT_SCANNER_REPLAY", tmp_ / "crafted"}, {"VT_SCANNER_DELAY_MS", "1000"}}));
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line, milliseconds(5000)));
  EXPECT_EQ(line, "one");
  // Sent during the pause after "one". With 1000 ms to a line, "three" would be two pauses away.
  child.Signal(SIGUSR1);
  ASSERT_TRUE(child.Wait(milliseconds(2000)));
  EXPECT_EQ(child.Out().find("three"), std::string::npos);
}

TEST_F(ProcessTest, FloodWritesTheNumberOfLinesAsked) {
  Tree("file a.txt \"x\"\n");
  const RunResult r = RunToEnd(Argv({"{R}"}), Quiet({{"VT_SCANNER_FLOOD", "20000"}}));
  EXPECT_EQ(r.status, 0);
  // 20000 lines and the three information lines. The invented objects therefore start at index 3
  // and end at 20002, and a.txt itself is not reported.
  ASSERT_EQ(r.lines.size(), 20003u);
  EXPECT_EQ(r.lines[3], Root() + "/standin-flood-1 - Ok");
  EXPECT_EQ(r.lines[20002], Root() + "/standin-flood-20000 - Ok");
}

TEST_F(ProcessTest, CrashDiesOfSegvAfterTheReplayedBytes) {
  const std::string report = "one\ntwo\nhalf of a li";
  WriteFile(tmp_ / "crafted", report);
  Child child({BinPath("vantor"), "-fl", "-@+x", "-ini=y"},
              Quiet({{"VT_SCANNER_REPLAY", tmp_ / "crafted"}, {"VT_SCANNER_CRASH", "1"}}));
  ASSERT_TRUE(child.Wait(milliseconds(10000)));
  EXPECT_EQ(child.TermSignal(), SIGSEGV);
  // The half line at the end has to come through too, so the bytes must be written out before the
  // process dies.
  EXPECT_EQ(child.Out(), report);
}

TEST_F(ProcessTest, ALeftChildHoldsTheReportOpenAfterTheScannerHasEnded) {
  WriteFile(tmp_ / "crafted", "one\n");
  const std::string logDir = tmp_ / "log";
  Child child({BinPath("vantor"), "-fl", "-@+x", "-ini=y"},
              Quiet({{"VT_SCANNER_REPLAY", tmp_ / "crafted"},
                     {"VT_SCANNER_LEAVE_CHILD", "1500"},
                     {"VT_STANDIN_LOG_DIR", logDir}}));
  // This waits for the process alone. Wait below also needs the end of the output, which the
  // helper still holds open.
  ASSERT_TRUE(WaitFor([&] { return !child.Running(); }, milliseconds(10000)));
  const auto scannerEnded = Clock::now();
  EXPECT_EQ(child.ExitStatus(), 0);
  const auto records = Records(logDir, "scanner-child");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("ppid"), std::to_string(child.pid()));
  const pid_t helper = static_cast<pid_t>(std::stol(records[0].at("pid")));
  // Signal 0 is not delivered. It only tests whether the process exists.
  EXPECT_EQ(kill(helper, 0), 0) << "the helper is gone with the scanner";
  // The end of the report comes only with the helper's end.
  ASSERT_TRUE(child.Wait(milliseconds(10000)));
  // The helper stays for 1500 ms. The bound of 500 leaves room for noticing the scanner's end
  // late.
  EXPECT_GE(Clock::now() - scannerEnded, milliseconds(500));
  EXPECT_EQ(child.Out(), "one\n");
}

TEST_F(ProcessTest, RecordsItsArgumentsAndCopiesOfBothFiles) {
  Tree("file a.txt \"x\"\n");
  const std::string logDir = tmp_ / "log";
  // Kept in a variable because the recorded arguments are compared with it one by one.
  const std::vector<std::string> argv = Argv({"{R}"});
  ChildOptions options = Quiet({{"VT_STANDIN_LOG_DIR", logDir}});
  RunToEnd(argv, options);
  RunToEnd({BinPath("vantor"), "-bad"}, options);
  const auto records = Records(logDir, "scanner");
  ASSERT_EQ(records.size(), 2u);
  const auto& r = records[0];
  EXPECT_EQ(r.at("program"), "scanner");
  // The path of the program counts as the first of the four.
  EXPECT_EQ(r.at("argc"), "4");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.at("arg" + std::to_string(i)), argv[i]);
  // The scanner is started by the test process directly, with no shell in between.
  EXPECT_EQ(r.at("ppid"), std::to_string(getpid()));
  EXPECT_EQ(ReadFile(r.at("list_copy")), ReadFile(tmp_ / "p.list"));
  EXPECT_EQ(ReadFile(r.at("ini_copy")), ReadFile(tmp_ / "scan.ini"));
  // A refused command line is recorded as well, but without copies, since no list was named.
  EXPECT_EQ(records[1].at("arg1"), "-bad");
  EXPECT_EQ(records[1].count("list_copy"), 0u);
}

}  // namespace
}  // namespace standin::test
