// A scan whose child process cannot be made. The system refuses new
// processes here through a seccomp filter of this test process: fork, vfork
// and every clone that shares neither the threads nor the memory of its
// parent fail with EAGAIN, as they do when a process limit is reached
// (a limit that does not hold for root, as CI runs). Threads still start.
// The filter stays for the rest of the process, so this binary holds this
// test alone.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include "FaultWindow.h"
#include "app/StartControls.h"
#include "scan/ChildWatch.h"
#include "scan/ReportChannel.h"
#include "scan/ScanControl.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

namespace faulttest {
namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

constexpr unsigned Errno(int error) {
  return SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
}

// Clone with CLONE_VM but without CLONE_THREAD stays allowed: it makes no
// copy of the process (the leak checker of the sanitizer build stops the
// world that way). clone3 answers "not available", after which the C
// library starts threads with clone, whose flags the filter can read.
bool RefuseNewProcesses() {
  if (kArch == 0) return false;
  const unsigned flagsLow = offsetof(struct seccomp_data, args[0]);
  struct sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __NR_fork
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, Errno(EAGAIN)),
#endif
#ifdef __NR_vfork
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, Errno(EAGAIN)),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, Errno(ENOSYS)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsLow),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD | CLONE_VM, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, Errno(EAGAIN)),
  };
  struct sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]),
                              program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST_F(FaultWindowTest, AChildThatCannotBeMadeStartsNothing) {
  guitest::ChangeInstallation([](Installation& i) { i.scannerStartDelayMs = 0; });
  UseReplay(InTree("a.exe") + " infected with Vt.Gui.Plain\n");
  SetTargets({TreePath()});
  ASSERT_TRUE(TheScanRun().Watch().Install());
  if (kArch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
  ASSERT_TRUE(RefuseNewProcesses()) << std::strerror(errno);
  // The filter does what it should: no process, but threads.
  errno = 0;
  ASSERT_EQ(fork(), -1);
  ASSERT_EQ(errno, EAGAIN);
  bool ran = false;
  std::thread([&ran] { ran = true; }).join();
  ASSERT_TRUE(ran);

  guitest::Drain();
  const std::set<std::string> fdsBefore = OpenFds();
  const std::vector<std::string> filesBefore = scantest::ProgramTempFiles();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  EXPECT_EQ(ScannerPid, 0);
  guitest::Drain();

  EXPECT_EQ(StatusBarText(), ScanStartProblem(EAGAIN));
  EXPECT_EQ(StatusBarText(), std::string("Could not start the scanner: ") + g_strerror(EAGAIN));
  for (const std::string& name : scantest::ProgramTempFiles()) {
    EXPECT_NE(std::find(filesBefore.begin(), filesBefore.end(), name), filesBefore.end()) << name;
  }
  EXPECT_EQ(OpenFds(), fdsBefore);
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(GetFileView())));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScanSubDirs));
  ExpectIdle("", "");

  // Pressed again, the same: nothing was left in a running state.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_EQ(StatusBarText(), ScanStartProblem(EAGAIN));
  EXPECT_EQ(OpenFds(), fdsBefore);
  ExpectIdle("", "");
}

}  // namespace
}  // namespace faulttest
