// A home of its own with stand-ins for systemctl and crontab on PATH, for
// the tests of installing a schedule.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScheduleSupport.h"
#include "cli/ScheduleInstall.h"
#include "tests/support/Files.h"

namespace scheduletest {

class InstallTest : public ::testing::Test {
 protected:
  InstallTest();
  void SetUp() override;

  // The state that the stand-in systemctl reports ("running", "offline").
  void SystemdState(const std::string& state);
  // Makes the stand-in systemctl fail to enable the timer.
  void EnableFails();
  // The calls of systemctl so far, one line each, without "--user".
  std::vector<std::string> SystemctlCalls() const;

  // The user's crontab as crontab -l gives it ("" when the user has none,
  // and then HasCrontab() is false).
  std::string Crontab() const;
  bool HasCrontab() const;
  void SetCrontab(const std::string& table);
  // Makes crontab -l fail as it does when the spool cannot be read.
  void CrontabReadFails();
  // Points the installer at a crontab that is not there (never at one
  // further down PATH, which would be the user's own).
  void NoCron();

  schedule::Schedule Daily(int hour, int minute) const;
  schedule::ApplyResult Apply(const schedule::Schedule& s) {
    return schedule::Apply(s, program_, installer_);
  }
  std::string Unit(const char* name) const { return units_ + "/" + name; }
  std::string WantsLink() const { return units_ + "/timers.target.wants/" + schedule::kTimerName; }

  testsupport::TempDir home_{"vt-schedule-home"};
  std::string bin_ = home_ / "bin";
  std::string units_ = home_ / ".config/systemd/user";
  // A program name that quoting must get right too.
  std::string program_ = home_ / "scan 100% $HOME 'bin'/vantor-scan";
  std::string argv_ = home_ / "argv";
  ScopedEnv homeEnv_{"HOME", home_.path()};
  ScopedEnv configEnv_{"XDG_CONFIG_HOME", home_ / ".config"};
  std::unique_ptr<ScopedEnv> path_;
  schedule::Installer installer_;
};

}  // namespace scheduletest
