/*
 * Builds a private home in which installing a schedule can be tested without touching the real
 * systemd or crontab. SetUp writes two shell scripts into a folder put first on PATH, and their
 * whole state is plain files in that home: a log of calls, a state word, a crontab table and
 * marker files that switch on failures. The helpers write or read those same files, so a test sets
 * the scene, calls Apply and then looks at what is on disk.
 */
#include "InstallFixture.h"

#include <sys/stat.h>

#include <cstdlib>

namespace scheduletest {

InstallTest::InstallTest() {
  installer_.systemctl = bin_ + "/systemctl";
  installer_.timeoutSeconds = 120;
}

void InstallTest::SetUp() {
  ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((home_ / "scan 100% $HOME 'bin'").c_str(), 0700), 0);
  WriteProgram(program_, RecordingProgram(argv_));
  const std::string units = ShellQuoted(units_);
  const std::string timer = schedule::kTimerName;
  // Each call is logged before it is answered, so failed calls are counted too. Enable and disable
  // really make and remove the wants link; calls without a case, such as daemon-reload, just
  // succeed. Without a state file the answer is "running", and any other state exits with 1.
  WriteProgram(
      bin_ + "/systemctl",
      "#!/bin/sh\n"
      "printf '%s\\n' \"$*\" >> " +
          ShellQuoted(home_ / "systemctl.log") +
          "\n"
          "state=$(cat " +
          ShellQuoted(home_ / "systemd-state") +
          " 2>/dev/null || echo running)\n"
          "case \"$*\" in\n"
          "  '--user is-system-running') echo \"$state\"; [ \"$state\" = running ]; exit ;;\n"
          "  '--user enable " +
          timer +
          "')\n"
          "    if [ -e " +
          ShellQuoted(home_ / "enable-fails") +
          " ]; then\n"
          "      echo 'Failed to enable unit: Access denied' >&2; exit 1; fi\n"
          "    mkdir -p " +
          units +
          "/timers.target.wants &&\n"
          "    ln -sf " +
          units + "/" + timer + " " + units + "/timers.target.wants/" + timer +
          " ;;\n"
          "  '--user disable --now " +
          timer + "') rm -f " + units + "/timers.target.wants/" + timer +
          " ;;\n"
          "esac\n");
  const std::string table = ShellQuoted(home_ / "crontab.table");
  // A missing table and an unreadable one both exit with 1 and differ only in their message. A new
  // table goes to a side file first and is moved into place once it is complete.
  WriteProgram(
      bin_ + "/crontab",
      "#!/bin/sh\n"
      "case \"$*\" in\n"
      "  -l) if [ -e " +
          ShellQuoted(home_ / "crontab-read-fails") +
          " ]; then\n"
          "        echo 'crontab: cannot open the spool: Permission denied' >&2; exit 1; fi\n"
          "      [ -e " +
          table +
          " ] || { echo \"no crontab for $(id -un)\" >&2; exit 1; }\n"
          "      cat " +
          table +
          " ;;\n"
          "  -) cat > " +
          table + ".new && mv " + table + ".new " + table +
          " ;;\n"
          "  *) echo 'usage: crontab [-l|-]' >&2; exit 1 ;;\n"
          "esac\n");
  const char* path = std::getenv("PATH");
  path_ = std::make_unique<ScopedEnv>("PATH", bin_ + ":" + (path ? path : "/usr/bin:/bin"));
}

void InstallTest::SystemdState(const std::string& state) {
  ASSERT_TRUE(testsupport::WriteFile(home_ / "systemd-state", state + "\n"));
}

void InstallTest::EnableFails() {
  ASSERT_TRUE(testsupport::WriteFile(home_ / "enable-fails", ""));
}

std::vector<std::string> InstallTest::SystemctlCalls() const {
  std::vector<std::string> calls;
  // A call made without --user is kept and labelled, so that comparing the list with the expected
  // calls fails visibly.
  for (const std::string& line :
       testsupport::SplitLines(testsupport::ReadFile(home_ / "systemctl.log")))
    calls.push_back(line.compare(0, 7, "--user ") == 0 ? line.substr(7) : "(no --user) " + line);
  return calls;
}

std::string InstallTest::Crontab() const {
  return testsupport::ReadFile(home_ / "crontab.table");
}

bool InstallTest::HasCrontab() const {
  return testsupport::Exists(home_ / "crontab.table");
}

void InstallTest::SetCrontab(const std::string& table) {
  ASSERT_TRUE(testsupport::WriteFile(home_ / "crontab.table", table));
}

void InstallTest::CrontabReadFails() {
  ASSERT_TRUE(testsupport::WriteFile(home_ / "crontab-read-fails", ""));
}

void InstallTest::NoCron() {
  installer_.crontab = home_ / "no-crontab-here";
}

schedule::Schedule InstallTest::Daily(int hour, int minute) const {
  schedule::Schedule s;
  s.frequency = schedule::Frequency::Daily;
  s.hour = hour;
  s.minute = minute;
  return s;
}

}  // namespace scheduletest
