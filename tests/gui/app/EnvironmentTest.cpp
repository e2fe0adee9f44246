// The whole program's start and close when its home folder fails it (no
// HOME, a HOME that cannot hold folders, a full disk) and when the settings
// file is something odd: the program starts and closes, keeps its settings
// in memory, and leaves alone what it must not replace.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "ProgramRun.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"

namespace {

using apptest::ReadFile;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using testsupport::LinkTarget;
using testsupport::ListDir;

bool IsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

class EnvironmentTest : public apptest::ProgramRunTest {
 protected:
  // Runs the program; `before_close` runs once its window is shown.
  // Returns what it wrote on standard output.
  std::string RunAndClose(const std::function<void()>& before_close = nullptr) {
    Run run{Close::kWindowFrame, before_close};
    CaptureStdout();
    const int status = RunProgram(run);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(run.closed) << "the window never showed";
    EXPECT_FALSE(run.timed_out) << "the main loop did not end with the window";
    return out;
  }

  // The state of the "ScanSubDirs" box once the window shows, then ticked
  // or unticked by the user.
  std::function<void()> ToggleScanSubDirs(bool* shown) {
    return [shown] {
      *shown = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ScanSubDirs));
      gtk_button_clicked(GTK_BUTTON(ScanSubDirs));
    };
  }
};

// HOME names a path under a regular file, so no folder can be made there:
// a failure that holds for root as well (ENOTDIR), where file permissions
// do not stop anything.
TEST_F(EnvironmentTest, HomeUnderARegularFile) {
  const std::string plain = home_->path() + "/plain";
  ASSERT_TRUE(apptest::WriteFile(plain, "a regular file, not a folder\n"));
  const std::string home = plain + "/home";
  setenv("HOME", home.c_str(), 1);
  getMainConf() = ConfHolder();
  bool shown = false;
  const std::string out = RunAndClose(ToggleScanSubDirs(&shown));
  EXPECT_TRUE(shown) << "the defaults";
  // A settings file that is not there is no error: nothing to report, and
  // the failed save at exit is not reported either.
  EXPECT_EQ(out, "");
  EXPECT_EQ(getMainConf().GetMyVantorIniFile(), home + "/.vantor/vantor.ini");
  EXPECT_FALSE(getMainConf().GetValueB("ScanSubDirectories")) << "kept in memory";
  EXPECT_EQ(ReadFile(plain), "a regular file, not a folder\n");
  EXPECT_EQ(ListDir(home_->path()), (std::vector<std::string>{".vantor", "plain"}));
}

// A full disk, simulated by a file size limit below the size of a settings
// file: every write of the settings file fails part way.
TEST_F(EnvironmentTest, FullDisk) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto limit = [&saved] {
    struct rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  };
  const std::string dir = home_->path() + "/.vantor";
  {
    SCOPED_TRACE("a settings file to keep");
    WriteSettings([](ConfHolder& conf) {
      conf.SetValueB("ScanSubDirectories", false);
      conf.SetValueB("GUI_AutoSaveSettingsAtExit", true);
    });
    const std::string before = ReadFile(SettingsFile());
    ASSERT_GT(before.size(), 256u);
    getMainConf() = ConfHolder();
    bool shown = true;
    RunAndClose([&] {
      ToggleScanSubDirs (&shown)();
      limit();  // the disk fills while the program runs
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(shown) << "the settings file was read";
    EXPECT_TRUE(getMainConf().GetValueB("ScanSubDirectories")) << "kept in memory";
    EXPECT_EQ(ReadFile(SettingsFile()), before) << "the save at exit kept the old file";
    for (const std::string& name : ListDir(dir)) {
      EXPECT_EQ(name.rfind("vantor.ini.", 0), std::string::npos) << "left behind: " << name;
    }
  }
  {
    SCOPED_TRACE("the first start");
    ASSERT_EQ(unlink(SettingsFile().c_str()), 0);
    getMainConf() = ConfHolder();
    limit();
    RunAndClose();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(getMainConf().GetMyVantorIniFile(), dir + "/vantor.ini");
    for (const std::string& name : ListDir(dir)) {
      EXPECT_EQ(name.rfind("vantor.ini", 0), std::string::npos) << "a cut settings file: " << name;
    }
  }
}

// Without HOME, or with an empty one, the per-user folder is "/tmp/" +
// "/.vantor/". The test may only use that folder when it makes it itself.
TEST_F(EnvironmentTest, NoHome) {
  const std::string shared = "/tmp/.vantor";
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
    if (mkdir(shared.c_str(), 0700) != 0) GTEST_SKIP() << shared << " is in use";
    const std::string file = "/tmp//.vantor/vantor.ini";
    if (empty)
      setenv("HOME", "", 1);
    else
      unsetenv("HOME");
    {
      ConfHolder conf;
      conf.SetValueB("ScanSubDirectories", false);
      conf.SetValueB("GUI_AutoSaveSettingsAtExit", false);
      ASSERT_TRUE(conf.CreateIniFile(file, ConfHolder::PartAll));
    }
    const std::string before = ReadFile(file);
    getMainConf() = ConfHolder();
    bool shown = true;
    const std::string out = RunAndClose(ToggleScanSubDirs(&shown));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(shown) << "the settings file under /tmp was read";
    EXPECT_EQ(getMainConf().GetMyVantorIniFile(), file);
    EXPECT_EQ(ReadFile(file), before) << "no auto-save: the file stays as it was";
    nftw(shared.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
}

// Without HOME the per-user folder is in the shared /tmp. One that is not
// this user's own private folder may have been made by someone else, with
// settings whose commands the program would run: the program refuses to
// start, says why, and neither reads nor writes anything there.
TEST_F(EnvironmentTest, NoHomeAndASharedFolderThatIsNotPrivate) {
  const std::string shared = "/tmp/.vantor";
  const std::string mine = home_->path() + "/private";
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  const struct {
    const char* what;
    std::function<bool()> make;  // false: the case cannot be made here
    const char* reason;
  } cases[] = {
      {"others can write to it",
       [&] { return mkdir(shared.c_str(), 0700) == 0 && chmod(shared.c_str(), 0777) == 0; },
       "other users can write to it"},
      {"another user's folder",
       [&] {
         return mkdir(shared.c_str(), 0700) == 0 && geteuid() == 0 &&
                chown(shared.c_str(), 65534, 65534) == 0;
       },
       "it belongs to another user"},
      {"a link to a private folder", [&] { return symlink(mine.c_str(), shared.c_str()) == 0; },
       "it is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat st;
    if (lstat(shared.c_str(), &st) == 0) GTEST_SKIP() << shared << " is in use";
    if (!c.make()) {
      if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) rmdir(shared.c_str());
      continue;  // e.g. no chown without root
    }
    // What someone else may have left there.
    const std::string planted = shared + "/vantor.ini";
    {
      ConfHolder conf;
      conf.SetValueB("ScanSubDirectories", false);
      ASSERT_TRUE(conf.CreateIniFile(planted, ConfHolder::PartAll));
    }
    const std::string before = ReadFile(planted);
    const std::vector<std::string> names = ListDir(shared + "/");
    unsetenv("HOME");
    getMainConf() = ConfHolder();
    Run run{Close::kWindowFrame, nullptr};
    testing::internal::CaptureStderr();
    const int status = RunProgram(run);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(run.closed) << "the window showed";
    EXPECT_NE(err.find("HOME is not set, and /tmp//.vantor/ cannot hold your settings: " +
                       std::string(c.reason)),
              std::string::npos)
        << err;
    EXPECT_TRUE(getMainConf().GetValueB("ScanSubDirectories")) << "the planted file was read";
    EXPECT_EQ(ReadFile(planted), before);
    EXPECT_EQ(ListDir(shared + "/"), names) << "something was written there";
    if (lstat(shared.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      unlink(shared.c_str());
      unlink((mine + "/vantor.ini").c_str());
    } else {
      nftw(shared.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
  }
}

// Settings files that are not plain settings files, through the start-up
// and the save at exit.
TEST_F(EnvironmentTest, OddSettingsFiles) {
  const std::string dir = home_->path() + "/.vantor";
  const std::string file = dir + "/vantor.ini";
  const std::string real = home_->path() + "/real.ini";
  std::string settings;  // a settings file with ScanSubDirectories = No
  {
    ConfHolder conf;
    conf.SetValueB("ScanSubDirectories", false);
    ASSERT_TRUE(conf.CreateIniFile(real, ConfHolder::PartAll));
    settings = ReadFile(real);
  }
  const std::string cannotRead = "Can not read " + file + ". Use default settings!\n";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool readable;  // whether the settings in it are read
    bool reported;  // with the message that it cannot be read
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a folder, kept aside with what is in it",
       [&] {
         ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
         ASSERT_TRUE(apptest::WriteFile(file + "/inside", "keep\n"));
       },
       false, false,
       [&] {
         EXPECT_TRUE(IsDir(file + ".unreadable"));
         EXPECT_EQ(ReadFile(file + ".unreadable/inside"), "keep\n");
         EXPECT_NE(ReadFile(file).find("[Scanner]"), std::string::npos) << "a new settings file";
       }},
      {"a link to a settings file",
       [&] {
         ASSERT_TRUE(apptest::WriteFile(real, settings));
         ASSERT_EQ(symlink(real.c_str(), file.c_str()), 0);
       },
       true, false,
       [&] {
         EXPECT_EQ(LinkTarget(file), real) << "still the same link";
         EXPECT_NE(ReadFile(real).find("\nScanSubDirectories = No\n"), std::string::npos);
       }},
      {"a dangling link",
       [&] { ASSERT_EQ(symlink((home_->path() + "/gone.ini").c_str(), file.c_str()), 0); }, false,
       true, [&] { EXPECT_EQ(LinkTarget(file), home_->path() + "/gone.ini"); }},
      {"a loop of links",
       [&] {
         ASSERT_EQ(symlink((dir + "/other.ini").c_str(), file.c_str()), 0);
         ASSERT_EQ(symlink(file.c_str(), (dir + "/other.ini").c_str()), 0);
       },
       false, true,
       [&] {
         EXPECT_EQ(LinkTarget(file), dir + "/other.ini");
         EXPECT_EQ(LinkTarget(dir + "/other.ini"), file);
         // Nothing of the settings is written beside the loop; the program's
         // own key file (the window's size, which a slow start may change)
         // is another file and may be there.
         std::vector<std::string> files;
         for (const std::string& name : ListDir(dir)) {
           if (!IsDir(dir + "/" + name) && name != "vantorgui.conf") files.push_back(name);
         }
         EXPECT_EQ(files, (std::vector<std::string>{"other.ini", "vantor.ini"}));
       }},
      {"binary bytes, kept aside",
       [&] {
         std::mt19937 gen(5);
         std::string bytes(1 << 16, '\0');
         for (char& c : bytes) c = static_cast<char>(gen());
         ASSERT_TRUE(apptest::WriteFile(file, bytes));
         ASSERT_TRUE(apptest::WriteFile(home_->path() + "/bytes", bytes));
       },
       false, false,
       [&] {
         EXPECT_EQ(ReadFile(file + ".unreadable"), ReadFile(home_->path() + "/bytes"));
         EXPECT_NE(ReadFile(file).find("[Scanner]"), std::string::npos) << "a new settings file";
       }},
      {"100 MB, settings at both ends",
       [&] {
         // Sparse: the 100 MB between the two ends are one line of zero bytes.
         const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         ASSERT_GE(fd, 0);
         const std::string head = "[Scanner]\nScanSubDirectories = No\n";
         const std::string tail = "\n[GUI]\nGUI_MainWindowHeight = 555\n";
         ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
         ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), 100 << 20),
                   static_cast<ssize_t>(tail.size()));
         close(fd);
       },
       true, false,
       [&] {
         EXPECT_EQ(getMainConf().GetValueI("GUI_MainWindowHeight"), 555);
         EXPECT_NE(ReadFile(file).find("\nGUI_MainWindowHeight = 555\n"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : ListDir(dir)) unlink((dir + "/" + name).c_str());
    nftw(file.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    unlink(real.c_str());
    unlink((home_->path() + "/gone.ini").c_str());
    nftw((file + ".unreadable").c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    c.make();
    struct stat st;
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    // A file system may give a folder the size 0, which reads as a first start.
    const bool reported = c.reported && st.st_size > 0;
    getMainConf() = ConfHolder();
    bool shown = true;
    const std::string out = RunAndClose(
        [&shown] { shown = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ScanSubDirs)); });
    EXPECT_EQ(shown, !c.readable) << "the box shows the file's setting, or the default";
    EXPECT_EQ(out, reported ? cannotRead : "");
    if (c.check) c.check();
  }
}

}  // namespace
