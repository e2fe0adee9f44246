// The updater run as the window runs it, in a home of the test's own: a
// workspace whose database folder links the "system's" databases of a
// folder of the test, the settings file, update sources naming the test's
// server, and Debian's freshclam doing the work.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HttpServer.h"
#include "tests/TestSupport.h"
#include "tests/support/Files.h"
#include "updater/UpdateResult.h"

class ConfHolder;

namespace vtupdate::test {

// A body signature line of ClamAV's .ndb form for `name`.
std::string NdbLine(const std::string& name);

// The signature lines of `text` (not empty, no comment).
int SignatureLines(const std::string& text);

struct UpdateRun {
  int status = -1;  // exit status; -1 when a signal ended it
  std::string out;
  std::string err;
  std::string log;  // what the run added to the log file
  updater::ResultLines lines;
  // How the window judges it.
  updater::Verdict Verdict(bool stopRequested = false) const;
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Home() const { return home_.path(); }
  std::string Bases() const { return home_ / ".vantor/local-bases"; }
  std::string System() const { return system_.path(); }
  std::string LogFile() const { return home_ / ".vantor/logs/updater.log"; }
  std::string Runtime() const { return runtime_.path(); }

  // Changes the settings file.
  void Settings(const std::function<void(ConfHolder&)>& change);
  // A database of the system's folder, linked into the user's folder as
  // the workspace links it, `age` seconds old.
  void SystemDatabase(const std::string& name, const std::string& content, long age = 86400);
  // The update sources: `lines` and MaxAttempts 1, the official databases
  // left out.
  void WriteSources(const std::string& lines);
  std::string SourcesFile() const { return work_ / "update-sources.conf"; }

  // Starts the updater as a process group of its own.
  standin::test::Child* Start(const std::map<std::string, std::string>& env = {});
  // Waits for the started updater's end and reads what it left.
  UpdateRun Finish();
  UpdateRun Update(const std::map<std::string, std::string>& env = {});

  // The freshclam processes the updater runs now.
  std::vector<pid_t> FreshclamChildren() const;
  // Nothing of a run is left: no private folder, no staging folder, no
  // temporary folder of freshclam.
  void ExpectNoLeftovers() const;
  // The databases in the user's folder: name, and the target of a link or
  // the content of a file.
  std::map<std::string, std::string> BasesNow() const;

  HttpServer server_;
  bool unprivileged_ = false;

 private:
  testsupport::TempDir home_{"vt-updater-home", 0755};
  testsupport::TempDir system_{"vt-updater-system", 0755};
  testsupport::TempDir work_{"vt-updater-work", 0755};
  testsupport::TempDir runtime_{"vt-updater-runtime", 0700};
  std::string oldHome_;
  bool hadHome_ = false;
  updater::LogMark mark_;
  std::unique_ptr<standin::test::Child> child_;
};

}  // namespace vtupdate::test
