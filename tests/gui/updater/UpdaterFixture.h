// What the updater window tests share: updaters of the tests' own that
// note how they were started, the stand-in updater with a mirror and bases
// of the test's own, the processes they leave, and the window's texts.
#pragma once

#include <glade/glade.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "config/ConfHolder.h"
#include "config/Installation.h"

namespace updatertest {

// Writes a program file of `text` with `mode` and returns its path.
std::string Program(const std::string& path, const std::string& text, mode_t mode = 0755);

// The processes of group `pgid` that have not ended.
std::set<pid_t> LiveMembers(pid_t pgid);

// The live children of this process that lead a process group of their
// own: the updaters it started.
std::set<pid_t> StartedGroups();

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes `program` the installation's updater.
  static void UseUpdater(const std::string& program);
  // An updater that notes its pid and group, then runs `body`.
  void Updater(const std::string& body);
  // Presses the update button; returns the updater's group once it runs.
  pid_t Start();

  // A widget of the window `window` (of the latest run when null).
  GtkWidget* Widget(const char* name, GtkWidget* window = nullptr) const;
  // Waits until the window of the latest run tells the result.
  bool WaitForResult() const;
  std::string Title() const;
  std::string Details() const;
  std::string LogHeading() const;
  std::string LogText() const;
  // The stock icon the result shows beside its title.
  std::string Icon() const;

  std::string dir_;
  std::string record_;
  std::string settings_;  // the settings file of the settings in force
  std::string log_;       // the log file they name
  std::vector<pid_t> groups_;

 private:
  Installation savedInstallation_;
  unsigned savedShowMs_ = 0;
  ConfHolder savedMain_;
  ConfHolder savedOptions_;
};

// The stand-in updater of the installation, with a mirror and bases
// folder of the test's own and its records in another.
class StandinUpdaterTest : public UpdaterTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The value of `key` in the records of the stand-in with event `event`.
  std::string Recorded(const std::string& event, const std::string& key) const;
  // Starts a run and waits until the stand-in has recorded its start.
  pid_t StartStandin();
};

}  // namespace updatertest
