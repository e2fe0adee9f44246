/*
 * Gives each test a private world of temporary folders and runs the scan command in it as a child
 * process. SetUp writes a signature base, an engine file and settings; Start forks the command
 * with an environment built from scratch and hands its pid and descriptors to a Running. That
 * object collects output through non-blocking reads until Wait or Ended reaps the process and Take
 * makes the Finished result. Afterwards the tests read back the scanner's log and the history
 * folder. One signature table feeds the base file, the tree builder and Pattern, so planted bytes
 * and detected bytes agree.
 */
#include "CommandFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "common/Record.h"
#include "config/ConfHolder.h"
#include "engine/Signatures.h"
#include "history/Store.h"
#include "mktree/TreeBuilder.h"

extern char** environ;

namespace scancommandtest {

namespace {

struct TestSignature {
  const char* name;
  const char* hex;  // kept in hex, so that no source file carries the pattern itself
  bool curable;
};
const TestSignature kSignatures[] = {
    {"Vt.Cli.Plain", "56542d434c492d544553543a504c41494e3a356531", true},
    {"Vt.Cli.Stubborn", "56542d434c492d544553543a53545542424f524e3a356531", false},
};

std::vector<standin::Signature> TestSignatures() {
  std::vector<standin::Signature> out;
  for (const TestSignature& s : kSignatures) {
    standin::Signature sig;
    sig.name = s.name;
    sig.category = standin::Category::Infected;
    standin::ParseHex(s.hex, &sig.pattern);
    sig.curable = s.curable;
    out.push_back(std::move(sig));
  }
  return out;
}

// Adds the flag to those already set. Drain depends on it: on a blocking descriptor its loop would
// hang in read as soon as the data ran out.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends what `fd` has now; false once it has reached its end.
bool Drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // A signal that arrives during read is no end of file; the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // end of file, or EIO from a pty whose other side is closed
  }
}

}  // namespace

// An unknown name fails the test without stopping it, and the caller goes on with an empty string.
std::string Pattern(const std::string& signature) {
  for (const TestSignature& s : kSignatures) {
    std::string bytes;
    if (signature == s.name && standin::ParseHex(s.hex, &bytes)) return bytes;
  }
  ADD_FAILURE() << "no test signature " << signature;
  return std::string();
}

Running::~Running() {
  // While done_ is false the process has not been reaped, so the pid still belongs to it. After
  // Take the system may give that number to another process, which must not be killed.
  if (!done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void Running::Read(bool block) {
  struct pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  // Waits at most 50 ms for either stream. The result is not needed, since Drain copes with an
  // empty descriptor, and poll skips an entry whose descriptor is -1.
  if (block) poll(fds, 2, 50);
  if (out_ >= 0 && !Drain(out_, outText_)) {
    close(out_);
    out_ = -1;
  }
  if (err_ >= 0 && !Drain(err_, errText_)) {
    close(err_);
    err_ = -1;
  }
}

const std::string& Running::Out() {
  Read(false);
  return outText_;
}

// Bytes written to the master side arrive as terminal input, so "\x03" becomes an interrupt for
// the foreground process group, as Ctrl-C does.
void Running::Type(const std::string& bytes) {
  ASSERT_TRUE(pty_);
  ASSERT_EQ(write(out_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

Finished Running::Wait(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    // Reading comes before the check for the end, so a command with much output does not block on
    // a full pipe and miss its deadline. The wait inside Read also paces this loop.
    Read(true);
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "vantor-scan did not end within " << seconds << " s";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  return Take(status);
}

std::optional<Finished> Running::Ended() {
  // A process can be reaped only once, so later calls get the stored result.
  if (done_) return finished_;
  int status = 0;
  Read(false);
  if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  return Take(status);
}

Finished Running::Take(int status) {
  Finished finished;
  done_ = true;
  // What is left in the pipes after the end.
  while (out_ >= 0 || err_ >= 0) {
    Read(false);
    if (out_ >= 0 && pty_) break;  // a pty's master stays open on our side
    if (out_ >= 0 || err_ >= 0) Read(true);
  }
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  finished.out = outText_;
  finished.err = errText_;
  finished_ = finished;
  return finished;
}

void ScanCommandTest::SetUp() {
  setenv("HOME", home_.path().c_str(), 1);
  // The folder must exist before WriteSettings at the end, which creates vantor.ini in it.
  ASSERT_EQ(mkdir((home_ / ".vantor").c_str(), 0700), 0);
  std::string base = "# The command tests' signatures\n";
  for (const TestSignature& s : kSignatures)
    base +=
        std::string(s.name) + " infected " + s.hex + (s.curable ? " curable\n" : " incurable\n");
  ASSERT_TRUE(testsupport::WriteFile(bases_ / "cli-test.vdb", base));
  ASSERT_TRUE(testsupport::WriteFile(bases_ / "vantor32.dll", "version=4.2 command test\n"));
  WriteSettings();
}

void ScanCommandTest::Tree(const std::string& description, const std::string& root) {
  std::string error;
  ASSERT_TRUE(
      standin::BuildTree(description, root.empty() ? tree_.path() : root, TestSignatures(), &error))
      << error;
}

void ScanCommandTest::WriteSettings(const std::map<std::string, std::vector<std::string>>& lists) {
  ConfHolder conf;
  conf.GetValueV("GUI_DefaultPaths").clear();
  conf.GetValueV("VirusBase").assign({bases_ / "*.vdb"});
  ASSERT_TRUE(conf.SetValueS("EnginePath", bases_ / "vantor32.dll"));
  // Applied last, so a list given by the test replaces the default of the same key, such as
  // GUI_DefaultPaths.
  for (const auto& [key, values] : lists) conf.GetValueV(key).assign(values.begin(), values.end());
  ASSERT_TRUE(conf.CreateIniFile(home_ / ".vantor/vantor.ini", ConfHolder::PartAll));
}

void ScanCommandTest::WriteProgramSettings(const std::string& text) {
  ASSERT_TRUE(testsupport::WriteFile(home_ / ".vantor/vantorgui.conf", text));
}

std::unique_ptr<Running> ScanCommandTest::Start(const std::vector<std::string>& args, bool pty) {
  // Nothing else is inherited, so a session bus or runtime folder of the developer's desktop does
  // not reach the command unless a test puts it in env_.
  std::vector<std::string> env{"HOME=" + home_.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                               "VT_STANDIN_LOG_DIR=" + log_.path()};
  // The sanitizers' settings of the test run reach the command too.
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    if (var.rfind("ASAN_", 0) == 0 || var.rfind("LSAN_", 0) == 0 || var.rfind("UBSAN_", 0) == 0)
      env.push_back(var);
  }
  for (const auto& [name, value] : env_) env.push_back(name + "=" + value);
  std::vector<std::string> argv{VT_SCAN_COMMAND_DRIVER};
  argv.insert(argv.end(), args.begin(), args.end());

  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int master = -1;
  std::string slave;
  if (pty) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer, hence the copy into a string before the fork.
    slave = ptsname(master);
  } else {
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  }
  // Close-on-exec keeps the original ends out of the started program; the copies made by dup2 lack
  // the flag and survive. Standard error is a pipe even with a pty, so the two outputs stay apart.
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);

  // These pointers lead into the strings of argv and env, which must not change or grow until
  // execve has used them.
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    if (pty) {
      // Only a session leader without a controlling terminal can take one, so this comes before
      // the open and the ioctl.
      setsid();
      const int tty = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      if (tty < 0) _exit(126);
      ioctl(tty, TIOCSCTTY, 0);
      dup2(tty, STDIN_FILENO);
      dup2(tty, STDOUT_FILENO);
      if (tty > STDOUT_FILENO) close(tty);
    } else {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    if (chdir(cwd_.empty() ? tree_.path().c_str() : cwd_.c_str()) != 0) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    // Reached only when execve failed; the test then sees status 127, or 126 for a failed terminal
    // or folder. _exit leaves out the exit handlers and buffered output copied from the test
    // process.
    _exit(127);
  }
  int readOut = master;
  if (!pty) {
    // The parent must give up its copies of the write ends, or the reads would never see end of
    // file and Take would not finish.
    close(out[1]);
    readOut = out[0];
  }
  close(err[1]);
  SetNonBlocking(readOut);
  SetNonBlocking(err[0]);
  return std::make_unique<Running>(pid, readOut, err[0], pty);
}

Finished ScanCommandTest::Run(const std::vector<std::string>& args) {
  return Start(args)->Wait();
}

std::vector<ScannerStart> ScanCommandTest::ScannerStarts() {
  std::vector<ScannerStart> starts;
  std::istringstream in(testsupport::ReadFile(log_ / "scanner.log"));
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, std::string> fields;
    for (const auto& [key, value] : standin::ParseRecord(line)) fields[key] = value;
    ScannerStart start;
    start.pid = static_cast<pid_t>(std::atol(fields["pid"].c_str()));
    const int argc = std::atoi(fields["argc"].c_str());
    // With argc=4 this collects arg0 to arg3 in order.
    for (int i = 0; i < argc; ++i) start.argv.push_back(fields["arg" + std::to_string(i)]);
    // The log names copies of the two files because the command removes its own ones when the run
    // ends.
    if (fields.count("list_copy")) start.list = testsupport::ReadFile(fields["list_copy"]);
    if (fields.count("ini_copy")) start.ini = testsupport::ReadFile(fields["ini_copy"]);
    starts.push_back(std::move(start));
  }
  return starts;
}

std::vector<history::RunRecord> ScanCommandTest::History() {
  std::vector<history::RunRecord> runs;
  for (const history::StoredRun& stored : history::Store(home_ / ".vantor/history").List(true)) {
    // A record that cannot be read fails the test and is left out, so the indexes of later runs
    // shift.
    EXPECT_TRUE(stored.run) << stored.id << ": " << stored.error;
    if (stored.run) runs.push_back(*stored.run);
  }
  return runs;
}

std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : testsupport::SplitLines(out)) {
    // Keeps "  inner.txt: infected with Vt.Cli.Plain" but drops "Scan finished: 2 objects
    // checked", which contains ": " as well.
    if (line.find(": ") != std::string::npos && line.rfind("Scan ", 0) != 0 &&
        line.rfind("Cure ", 0) != 0)
      lines.push_back(line);
  }
  return lines;
}

}  // namespace scancommandtest
