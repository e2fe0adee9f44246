// A save that fails says so: File > Save settings and the options dialog's
// Apply with a pending "Save as" show an error naming the file and the
// reason; the save at exit says it on standard error. The old file stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "config/ConfHolder.h"
#include "options/OptionsDialog.h"
#include "tests/gui/options/OptionsFixture.h"

namespace optionstest {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The error dialog's two texts, once it is answered.
struct Shown {
  std::string what;
  std::string why;
  bool seen = false;
};

void AnswerError(Shown* shown) {
  guitest::AnswerNextDialog([shown](GtkDialog* dialog) {
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
    shown->what = text ? text : "";
    shown->why = secondary ? secondary : "";
    shown->seen = true;
    g_free(text);
    g_free(secondary);
    gtk_dialog_response(dialog, GTK_RESPONSE_CLOSE);
  });
}

bool SetImmutable(const std::string& name, bool on) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// One way for a save to fail, set up around the save itself.
struct Failure {
  const char* what;
  bool oldFile;                                        // a settings file is there before the save
  std::function<bool(const std::string& file)> begin;  // false: not possible here
  std::function<void(const std::string& file)> end;
};

struct rlimit SavedLimit;

const Failure kFailures[] = {
    {"the folder is gone", false, [](const std::string&) { return true; },
     [](const std::string&) {}},
    {"the file is immutable", true,
     [](const std::string& file) { return SetImmutable(file, true); },
     [](const std::string& file) { SetImmutable(file, false); }},
    {"the disk is full", true,
     [](const std::string&) {
       getrlimit(RLIMIT_FSIZE, &SavedLimit);
       signal(SIGXFSZ, SIG_IGN);
       struct rlimit low = SavedLimit;
       low.rlim_cur = 64;
       return setrlimit(RLIMIT_FSIZE, &low) == 0;
     },
     [](const std::string&) {
       setrlimit(RLIMIT_FSIZE, &SavedLimit);
       signal(SIGXFSZ, SIG_DFL);
     }},
};

class SaveFailureTest : public DialogTest {};

TEST_F(SaveFailureTest, SaveSettingsShowsWhyAndKeepsTheOldFile) {
  int n = 0;
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.what);
    const std::string folder = home_.path() + "/case" + std::to_string(n++);
    const std::string file = folder + "/vantor.ini";
    getMainConf().SetMyVantorIniFile(file);
    std::string before;
    if (f.oldFile) {
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      ASSERT_TRUE(getMainConf().CreateIniFile(file, ConfHolder::PartAll));
      before = ReadFile(file);
    }
    getMainConf().SetValueS("UD_ProxyLogin", std::string(200, 'x'));
    if (!f.begin(file)) {
      std::printf("not tried here: %s\n", f.what);
      continue;
    }
    Shown shown;
    AnswerError(&shown);
    on_SaveSettings_clicked(nullptr, nullptr);
    f.end(file);
    EXPECT_TRUE(shown.seen) << "no error was shown";
    EXPECT_NE(shown.what.find(file), std::string::npos) << shown.what;
    EXPECT_FALSE(shown.why.empty());
    if (f.oldFile) {
      EXPECT_EQ(ReadFile(file), before);
    }
  }
}

TEST_F(SaveFailureTest, ApplyWithAPendingSaveAsShowsWhy) {
  const std::string target = home_.path() + "/no-such-folder/saved-as.ini";
  ASSERT_NE(OpenOptions(), nullptr);
  // As "Save as" leaves it; its chooser could not name a folder that is
  // gone, but the folder may go after the choice.
  SaveSetting.reset(g_strdup(target.c_str()));
  Shown shown;
  AnswerError(&shown);
  Click(Options("ApplySettingsButton"));
  EXPECT_TRUE(shown.seen);
  EXPECT_NE(shown.what.find(target), std::string::npos) << shown.what;
  EXPECT_EQ(shown.why, g_strerror(ENOENT));
}

TEST_F(SaveFailureTest, TheSaveAtExitSaysWhyOnStandardError) {
  const std::string file = home_.path() + "/gone/vantor.ini";
  getMainConf().SetMyVantorIniFile(file);
  CaptureStderr();
  EXPECT_FALSE(SaveSettingsAtExit());
  const std::string said = GetCapturedStderr();
  EXPECT_NE(said.find(file), std::string::npos) << said;
  EXPECT_NE(said.find(g_strerror(ENOENT)), std::string::npos) << said;
}

}  // namespace
}  // namespace optionstest
