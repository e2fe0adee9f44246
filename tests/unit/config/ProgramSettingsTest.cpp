// The program's own key file: values by key with their defaults, names as
// bytes, the file written whole and private, and a file that cannot be
// read kept aside.
#include "config/ProgramSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each key names its group, its name and its default. The defaults are unlike an empty value
// (true, 7, "fallback"), so a getter that returned a bare zero or an empty string would be
// noticed. The list key takes no default and reads as an empty list.
constexpr BoolKey kFlag{"Test", "Flag", true};
constexpr IntKey kCount{"Test", "Count", 7};
constexpr TextKey kName{"Test", "Name", "fallback"};
constexpr TextListKey kNames{"Test", "Names"};

TEST(ProgramSettings, WithoutAFileEveryKeyHasItsDefault) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "plain", "a file, not a folder\n"));
  // No file, and no folder for one (HOME under a regular file).
  for (const std::string& file : {dir / "vantorgui.conf", dir / "plain/.vantor/vantorgui.conf"}) {
    // For the second path the system reports that a path component is not a folder, rather than
    // that the file is missing. Load must treat both as no file yet: true, and no problem text.
    SCOPED_TRACE(file);
    ProgramSettings settings(file);
    std::string problem;
    EXPECT_TRUE(settings.Load(&problem));
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_TRUE(settings.Get(kFlag));
    EXPECT_EQ(settings.Get(kCount), 7);
    EXPECT_EQ(settings.Get(kName), "fallback");
    EXPECT_TRUE(settings.Get(kNames).empty());
    EXPECT_FALSE(Exists(file)) << "reading makes no file";
  }
  EXPECT_EQ(ReadFile(dir / "plain"), "a file, not a folder\n");
}

TEST(ProgramSettings, ValuesAndNamesComeBackByteForByte) {
  // The two names built with an explicit length are 14 and 11 bytes long. Without the length, the
  // one holding a NUL would end after "/nul".
  const std::vector<std::string> names = {
      "/plain/name",
      std::string("/not-utf8-\xff\xfe-\xc3", 14),
      "/semi;colon,comma and blank ",
      "/per%cent %41",
      "/line\nbreak\ttab\\back",
      std::string("/nul\0inside", 11),
      "/ünïcödé",
      "",
  };
  TempDir dir;
  {
    // The writing object is gone before the second one loads, so the values checked below can come
    // only from the file.
    ProgramSettings settings(dir / "vantorgui.conf");
    ASSERT_TRUE(settings.Load());
    settings.Set(kFlag, false);
    settings.Set(kCount, -3);
    settings.Set(kName, names[1]);
    settings.Set(kNames, names);
    ASSERT_TRUE(settings.Save());
  }
  ProgramSettings again(dir / "vantorgui.conf");
  ASSERT_TRUE(again.Load());
  EXPECT_FALSE(again.Get(kFlag));
  EXPECT_EQ(again.Get(kCount), -3);
  EXPECT_EQ(again.Get(kName), names[1]);
  EXPECT_EQ(again.Get(kNames), names);
  struct stat st;
  ASSERT_EQ(stat((dir / "vantorgui.conf").c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProgramSettings, AFileThatCannotBeReadIsKeptAside) {
  struct Case {
    const char* what;
    // A std::string with a length, because the first content has a NUL as its seventh byte and has
    // to be compared whole.
    std::string content;
  } cases[] = {
      {"binary garbage", std::string("\x01\x02[[[\xff\x00 = =\n", 12)},
      {"a key outside any group", "Flag=false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir / "vantorgui.conf";
    ASSERT_TRUE(WriteFile(file, c.content));
    ProgramSettings settings(file);
    std::string problem;
    EXPECT_FALSE(settings.Load(&problem));
    EXPECT_NE(problem.find(file + ".unreadable"), std::string::npos) << problem;
    EXPECT_EQ(ReadFile(file + ".unreadable"), c.content);
    // The file was moved, not copied, so its path is free for the Save below.
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(settings.Get(kFlag));
    settings.Set(kCount, 1);
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(ReadFile(file + ".unreadable"), c.content) << "the kept copy is not written over";
  }
}

TEST(ProgramSettings, AFolderInItsPlaceIsNoSettingsFile) {
  TempDir dir;
  const std::string file = dir / "vantorgui.conf";
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  ProgramSettings settings(file);
  std::string problem;
  // Unlike a missing file, a folder at the path makes Load fail, yet the defaults can still be
  // read.
  EXPECT_FALSE(settings.Load(&problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(settings.Get(kCount), 7);
}

TEST(ProgramSettings, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  TempDir dir;
  const std::string file = dir / "vantorgui.conf";
  ProgramSettings settings(file);
  settings.Set(kCount, 1);
  ASSERT_TRUE(settings.Save());
  const std::string before = ReadFile(file);
  // 4096 bytes cannot fit under the limit of 100 set below, so this save must fail.
  settings.Set(kName, std::string(4096, 'x'));
  // A disk that is full by the time the new file is written (also for
  // root, whom no folder's mode stops).
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
  // the write fails with an error that Save can report.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. An unprivileged process could not raise the hard limit again
  // afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string problem;
  // The result is kept and checked only after the limit and the handler are restored, so that no
  // failed check can leave either in force for later tests.
  const bool saved_anyway = settings.Save(&problem);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved_anyway);
  EXPECT_NE(problem.find(file), std::string::npos) << problem;
  EXPECT_EQ(ReadFile(file), before);
}

TEST(ProgramSettings, TheFileLivesBesideTheSettingsFile) {
  // Only the part after the last slash is replaced: a doubled slash earlier in the path stays, and
  // a bare name gives a bare name.
  EXPECT_EQ(ProgramSettingsFile("/home/u/.vantor/vantor.ini"), "/home/u/.vantor/vantorgui.conf");
  EXPECT_EQ(ProgramSettingsFile("/tmp//.vantor/vantor.ini"), "/tmp//.vantor/vantorgui.conf");
  EXPECT_EQ(ProgramSettingsFile("vantor.ini"), "vantorgui.conf");
}

}  // namespace
