// proc_buf against real commands run by the shell.
#include "_procbuf.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "TestSupport.h"

namespace {

using tidewell_test::exists;
using tidewell_test::file_size;
using tidewell_test::ScratchDir;
using tidewell_test::slurp;
using tidewell_test::wait_for;

constexpr int kEof = std::char_traits<char>::eof();

// Lets a test look at the areas it drives.
struct Inspect : proc_buf {
  using proc_buf::proc_buf;
  using std::streambuf::eback;
  using std::streambuf::egptr;
  using std::streambuf::epptr;
  using std::streambuf::gptr;
  using std::streambuf::pbase;
  using std::streambuf::pptr;
  // Copies from pbase() to pptr() by pointer, so zero bytes in the pending output count too.
  std::string pending() const { return std::string(pbase(), pptr()); }
};

// Bytes without a short period, so that a shifted copy never looks right.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  // The fixed seed gives the same bytes in every run, and pattern(512) is the start of
  // pattern(513).
  unsigned x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after a few steps; the
    // lowest one merely alternates.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

std::string read_all(std::istream& is) {
  std::string s;
  // The int keeps a byte of 0xFF apart from end-of-file. The loop leaves eofbit and failbit set on
  // the stream.
  for (int c; (c = is.get()) != kEof;) s += static_cast<char>(c);
  return s;
}

class ProcBuf : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  ScratchDir dir;
};

TEST_F(ProcBuf, FirstReadWaitsForTheEndThenDeliversThreeCharacters) {
  // fread() asks for 512 characters and returns short only at the end of the output, which comes
  // when the shell exits. The marker file is therefore there before the first get() returns.
  proc_buf pb("printf abc; sleep 0.2; : > " + dir.quoted("ended"), std::ios_base::in);
  std::istream is(&pb);
  EXPECT_EQ(is.get(), 'a');
  EXPECT_TRUE(exists(dir.file("ended"))) << "a refill waits for a full buffer or the end";
  EXPECT_EQ(is.get(), 'b');
  EXPECT_EQ(is.get(), 'c');
  EXPECT_EQ(is.get(), kEof);
  EXPECT_TRUE(is.eof());
  errno = EINVAL;
  // Asks the buffer itself, since the stream already has eofbit set and would not call it.
  // underflow() clears errno first, then stops at feof() without another read.
  EXPECT_EQ(pb.sgetc(), kEof);
  EXPECT_EQ(errno, 0);
}

struct EndCase {
  const char* name;
  const char* command;
  int mode;
  // Whether the end comes from a failed read, which leaves errno set, and not from the end of the
  // output.
  bool error;
};
// Lets GoogleTest print a case by its name and not as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcBufEnd : public ::testing::TestWithParam<EndCase> {};

// End of the output and a read error both end the input; errno tells them
// apart.
TEST_P(ProcBufEnd, EndsAtOnceAndErrnoTellsWhy) {
  const EndCase& c = GetParam();
  proc_buf pb(c.command, c.mode);
  errno = EINVAL;
  EXPECT_EQ(pb.sgetc(), kEof);
  // "true" ends without output, so fread() returns 0 and errno stays at the 0 that underflow()
  // stored. Reading a stream opened for writing is an error, and fread() sets errno.
  if (c.error)
    EXPECT_NE(errno, 0);
  else
    EXPECT_EQ(errno, 0);
  std::istream is(&pb);
  EXPECT_EQ(is.get(), kEof);
  EXPECT_TRUE(is.eof());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcBufEnd,
    ::testing::Values(EndCase{"CommandPrintsNothing", "true", std::ios_base::in, false},
                      EndCase{"ReadingAWritePipe", "cat >/dev/null", std::ios_base::out, true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(ProcBuf, OneRefillReadsAtMostTheBufferSize) {
  // The format pads a single 0 to 1300 digits, more than two refills of 512.
  proc_buf pb("printf '%01300d' 0", std::ios_base::in);
  std::istream is(&pb);
  EXPECT_EQ(is.get(), '0');
  const proc_buf& view = pb;
  // The first refill took 512 characters and get() used one of them.
  EXPECT_EQ(view.showmanyc(), 511);
  EXPECT_EQ(pb.elen(), 512);
  char chunk[700];
  is.read(chunk, sizeof chunk);
  EXPECT_EQ(is.gcount(), 700);
  // 1300 characters less the one from get() and the 700 in chunk leave 599.
  EXPECT_EQ(read_all(is), std::string(599, '0'));
}

enum class Finish { Flush, Destroy };

void PrintTo(Finish f, std::ostream* os) {
  *os << (f == Finish::Flush ? "Flush" : "Destroy");
}

class ProcBufWrite : public ::testing::TestWithParam<Finish> {};

TEST_P(ProcBufWrite, ThousandCharactersArriveInOneFullBufferThenTheRest) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string out = dir.file("out");
  const std::string done = dir.file("done");
  const std::string data = pattern(1000);
  // cat runs until the pipe's write end is closed; only then come the sleep and the marker. The
  // marker thus shows that the pipe was closed, and the sleep exposes a destructor that does not
  // wait.
  auto pb = std::make_unique<Inspect>(
      "cat > " + dir.quoted("out") + "; sleep 0.2; : > " + dir.quoted("done"), std::ios_base::out);
  std::ostream os(pb.get());

  os.write(data.data(), 512);
  EXPECT_EQ(pb->plen(), 512);
  // The size is -1 until the shell has created the file and 0 afterwards; either means that
  // nothing has arrived.
  EXPECT_LE(file_size(out), 0) << "a full buffer is not handed on before it overflows";

  // Character 513 finds the area full: overflow() has sync() write out all 512, then stores this
  // one at the start of the emptied area.
  os.put(data[512]);
  EXPECT_TRUE(wait_for([&] { return file_size(out) == 512; }));
  EXPECT_EQ(pb->plen(), 1);
  EXPECT_EQ(pb->pending(), data.substr(512, 1));

  // 1 + 487 = 488 characters stay below 512, so nothing more is handed on and the file keeps its
  // size.
  os.write(data.data() + 513, 487);
  EXPECT_TRUE(os.good());
  EXPECT_EQ(pb->plen(), 488);
  EXPECT_EQ(file_size(out), 512);

  if (GetParam() == Finish::Flush) {
    os.flush();
    EXPECT_TRUE(os.good());
    EXPECT_EQ(pb->plen(), 0);
    EXPECT_TRUE(wait_for([&] { return file_size(out) == 1000; }));
    // After a flush the pipe is still open, so cat goes on waiting for input and cannot reach the
    // marker.
    EXPECT_FALSE(exists(done)) << "flushing must not end the command";
  }
  // The destructor hands on whatever is pending, 488 characters or none, and pclose() waits for
  // the shell. From here on os points to a buffer that is gone and must not be used.
  pb.reset();
  EXPECT_TRUE(exists(done)) << "destruction waits for the command to end";
  EXPECT_EQ(slurp(out), data);
}

INSTANTIATE_TEST_SUITE_P(Ways, ProcBufWrite, ::testing::Values(Finish::Flush, Finish::Destroy),
                         [](const ::testing::TestParamInfo<Finish>& info) {
                           return info.param == Finish::Flush ? "Flush" : "Destroy";
                         });

struct ModeCase {
  const char* name;
  int mode;
  // The direction the mode should give: true to read from the command, false to write to it.
  bool reads;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class ProcBufMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ProcBufMode, InputBitAloneDecidesTheDirection) {
  const ModeCase& c = GetParam();
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  if (c.reads) {
    proc_buf pb("printf hi", c.mode);
    std::istream is(&pb);
    EXPECT_EQ(read_all(is), "hi");
  } else {
    {
      // The inner block ends the buffer's life before the file is read; its destructor waits for
      // cat, so no polling is needed.
      proc_buf pb("cat > " + dir.quoted("out"), c.mode);
      std::ostream os(&pb);
      os << "hello";
      os.flush();
      EXPECT_TRUE(os.good());
    }
    EXPECT_EQ(slurp(dir.file("out")), "hello");
  }
}

// A mode without the input bit writes, even 0 or app alone; with the bit it reads, even when the
// output bit is set as well.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProcBufMode,
    ::testing::Values(ModeCase{"Out", std::ios_base::out, false},
                      ModeCase{"OutTrunc", std::ios_base::out | std::ios_base::trunc, false},
                      ModeCase{"App", std::ios_base::app, false}, ModeCase{"None", 0, false},
                      ModeCase{"In", std::ios_base::in, true},
                      ModeCase{"InOut", std::ios_base::in | std::ios_base::out, true},
                      ModeCase{"InBinary", std::ios_base::in | std::ios_base::binary, true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST_F(ProcBuf, OpenAfterAPartialReadDeliversTheUnreadCharactersFirst) {
  proc_buf pb("printf abcdef", std::ios_base::in);
  std::istream is(&pb);
  char two[2];
  is.read(two, 2);
  EXPECT_EQ(std::string(two, 2), "ab");
  const proc_buf& view = pb;
  EXPECT_EQ(view.showmanyc(), 4);
  // Closing the old pipe leaves the get area alone, so "cdef" is still there. Only when it is used
  // up does underflow() read from the new command.
  pb.open("printf XYZ", std::ios_base::in);
  EXPECT_EQ(read_all(is), "cdefXYZ");
}

TEST_F(ProcBuf, UnderflowWithUnreadCharactersRereadsNothing) {
  proc_buf pb("printf abcdef", std::ios_base::in);
  EXPECT_EQ(pb.sbumpc(), 'a');
  // Called directly, underflow() returns the character at the read position without stepping over
  // it, so five are still unread.
  EXPECT_EQ(pb.underflow(), 'b');
  const proc_buf& view = pb;
  EXPECT_EQ(view.showmanyc(), 5);
  std::istream is(&pb);
  EXPECT_EQ(read_all(is), "bcdef");
}

TEST_F(ProcBuf, OpenHandsPendingOutputToTheOldCommandAndWaitsForIt) {
  proc_buf pb("cat > " + dir.quoted("one"), std::ios_base::out);
  std::ostream os(&pb);
  os << "abc";
  // open() goes through Reset(), which writes "abc" and waits in pclose(). The first file is
  // therefore complete as soon as open() returns.
  pb.open("cat > " + dir.quoted("two"), std::ios_base::out);
  EXPECT_EQ(slurp(dir.file("one")), "abc");
  os << "def";
  os.flush();
  EXPECT_TRUE(os.good());
  EXPECT_EQ(pb.close(), 0);
  EXPECT_EQ(slurp(dir.file("two")), "def");
}

TEST_F(ProcBuf, SetbufHandsPendingOutputToTheCommandBeforeMoving) {
  // Declared outside the block because it must outlive pb: the destructor still writes "def" out
  // of it.
  char mine[16];
  {
    Inspect pb("cat > " + dir.quoted("out"), std::ios_base::out);
    std::ostream os(&pb);
    os << "abc";
    pb.pubsetbuf(mine, sizeof mine);
    // setbuf() has written "abc" to the pipe, but cat copies it in its own time, hence the
    // polling.
    EXPECT_TRUE(wait_for([&] { return slurp(dir.file("out")) == "abc"; }));
    EXPECT_EQ(pb.pbase(), mine);
    os << "def";
    EXPECT_EQ(std::string(mine, 3), "def");
  }
  EXPECT_EQ(slurp(dir.file("out")), "abcdef");
}

// The command has no output to read, so the wait can only come from pclose() in the destructor;
// the sleep makes a missing wait show.
TEST_F(ProcBuf, DestructionWaitsForACommandWhoseOutputWasNeverRead) {
  { proc_buf pb("sleep 0.2; : > " + dir.quoted("done"), std::ios_base::in); }
  EXPECT_TRUE(exists(dir.file("done")));
}

TEST_F(ProcBuf, CloseReportsTheWaitStatusOnceAndMinusOneWithoutAPipe) {
  proc_buf pb("exit 3", std::ios_base::in);
  const int status = pb.close();
  // pclose() returns a status in the encoding of waitpid(), so the 3 has to be taken out with the
  // macros.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(pb.close(), -1);
  EXPECT_EQ(pb.sgetc(), kEof);
}

TEST_F(ProcBuf, SysCloseHandsOnPendingOutputAndReportsTheStatus) {
  proc_buf pb("cat > " + dir.quoted("out"), std::ios_base::out);
  std::ostream os(&pb);
  os << "abc";
  // sys_close() returns cat's status, 0, only because sync() succeeded too. The pipe is gone
  // afterwards, so the second call gives -1.
  EXPECT_EQ(pb.sys_close(), 0);
  EXPECT_EQ(slurp(dir.file("out")), "abc");
  EXPECT_EQ(pb.sys_close(), -1);
}

// Pipe descriptors of this process right now.
std::set<int> open_pipes() {
  std::set<int> fds;
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat st;
    // fstat() fails for a number that is not open, so closed descriptors drop out here along with
    // those that are no pipes.
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) fds.insert(fd);
  }
  return fds;
}

// Any other child this process starts must not inherit the pipe: a copy of
// the write end would keep the command's input open, and pclose() would
// wait for that other child to end.
TEST_F(ProcBuf, PipeIsClosedOnExecInOtherChildren) {
  for (int mode : {int(std::ios_base::in), int(std::ios_base::out)}) {
    // Pipes that were open beforehand, such as a redirected standard output of the test, are not
    // proc_buf's and are left out below.
    const std::set<int> before = open_pipes();
    proc_buf pb(mode == std::ios_base::in ? "true" : "cat >/dev/null", mode);
    int found = 0;
    for (int fd : open_pipes()) {
      if (before.count(fd)) continue;
      ++found;
      EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd << ", mode " << mode;
    }
    // popen() leaves one end of the pipe in this process. The count also keeps the test from
    // passing when the loop found nothing to check.
    EXPECT_EQ(found, 1) << "mode " << mode;
  }
}

TEST_F(ProcBuf, DestructorLeavesErrnoAlone) {
  auto pb = std::make_unique<proc_buf>("cat >/dev/null", std::ios_base::out);
  // sync() sets errno to 0 on its way, so without the destructor's save and restore the value read
  // below would be 0.
  errno = EDOM;
  pb.reset();
  EXPECT_EQ(errno, EDOM);
}

// Starts a proc_buf while no descriptor can be created, so that popen()
// fails; the limit is restored before returning.
std::unique_ptr<Inspect> start_without_descriptors(const std::string& command, int mode) {
  // The sanitizer runtime needs a descriptor the first time it checks an
  // object's dynamic type; building the same kind of object once first keeps
  // it from misreporting while none can be had.
  { Inspect warm("true", mode); }
  rlimit saved;
  if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return nullptr;
  // open() returns the lowest free number. As the limit is one above the highest number allowed,
  // setting it to this value leaves none: with 0 to 4 in use it returns 5, and a limit of 5
  // refuses 5 and up.
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (lowest < 0) return nullptr;
  ::close(lowest);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest);
  if (setrlimit(RLIMIT_NOFILE, &low) != 0) return nullptr;
  auto pb = std::make_unique<Inspect>(command, mode);
  setrlimit(RLIMIT_NOFILE, &saved);
  return pb;
}

TEST_F(ProcBuf, CommandThatCannotStartEndsReadsAtOnce) {
  auto pb = start_without_descriptors("printf abc; : > " + dir.quoted("ran"), std::ios_base::in);
  // A null pointer means that the limit could not be set up, not that the command failed to start.
  ASSERT_TRUE(pb);
  std::istream is(pb.get());
  EXPECT_EQ(is.get(), kEof);
  EXPECT_EQ(pb->close(), -1);
  pb.reset();
  // The missing file shows that the shell did not run at all, not merely that its output was lost.
  EXPECT_FALSE(exists(dir.file("ran")));
}

TEST_F(ProcBuf, CommandThatCannotStartRefusesWritesOnceFull) {
  const std::string data = pattern(513);
  auto pb = start_without_descriptors("cat > " + dir.quoted("out"), std::ios_base::out);
  ASSERT_TRUE(pb);
  std::ostream os(pb.get());
  os.write(data.data(), 512);
  EXPECT_TRUE(os.good());
  // The first 512 characters need no pipe, as they only fill the area. For this one overflow()
  // calls sync(), which fails without a pipe and makes no room, so the character is refused and
  // the stream turns bad.
  os.put(data[512]);
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(pb->pending(), data.substr(0, 512));
  // Without a pipe sync() returns before it touches the area, so repeating it neither loses nor
  // moves anything.
  EXPECT_EQ(pb->pubsync(), -1);
  EXPECT_EQ(pb->pubsync(), -1);
  pb.reset();
  EXPECT_FALSE(exists(dir.file("out")));
}

TEST_F(ProcBuf, BufferWithoutCommandKeepsOutputForTheCommandOpenedLater) {
  {
    Inspect pb(64u);
    EXPECT_EQ(pb.elen(), 64);
    std::istream is(&pb);
    EXPECT_EQ(is.get(), kEof);
    std::ostream os(&pb);
    os << "early";
    // Called on the buffer and not as os.flush(): a failed flush would set badbit on os, and the
    // later " late" would then not be written.
    EXPECT_EQ(pb.pubsync(), -1);
    EXPECT_EQ(pb.close(), -1);
    EXPECT_EQ(pb.pending(), "early");
    // With no pipe open, open() skips Reset() and "early" stays in the area. " late" is added
    // behind it, and the destructor hands on both.
    pb.open("cat > " + dir.quoted("out"), std::ios_base::out);
    os << " late";
  }
  EXPECT_EQ(slurp(dir.file("out")), "early late");
}

// Writes to a command that has closed its input. SIGPIPE is ignored here as
// a program feeding commands would; the library must leave it so.
class ProcBufWriteError : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved_), 0);
  }
  void TearDown() override {
    struct sigaction now {};
    // With no new action given, sigaction() only reports the current one; pthread_sigmask() below
    // is used the same way.
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the library changed the SIGPIPE disposition";
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "the library left SIGPIPE blocked";
    sigaction(SIGPIPE, &saved_, nullptr);
  }
  // A command that closes its input, started and known to have done so.
  std::unique_ptr<Inspect> closed_reader() {
    // The shell closes its standard input first and creates the file second, so once the file
    // exists the pipe has no reader left and a write fails with EPIPE.
    auto pb =
        std::make_unique<Inspect>("exec 0<&-; : > " + dir.quoted("closed"), std::ios_base::out);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(wait_for([&] { return exists(dir.file("closed")); }));
    return pb;
  }
  ScratchDir dir;

 private:
  struct sigaction saved_ {};
};

TEST_F(ProcBufWriteError, FullBufferIsKeptAndTheNextCharacterRefused) {
  const std::string data = pattern(513);
  auto pb = closed_reader();
  std::ostream os(pb.get());
  os.write(data.data(), 512);
  EXPECT_TRUE(os.good());
  // The area is full, so sync() runs, its first fwrite() writes nothing and all 512 characters are
  // kept. overflow() still finds no room and refuses this one.
  os.put(data[512]);
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(pb->pending(), data.substr(0, 512));
  errno = 0;
  EXPECT_EQ(pb->pubsync(), -1);
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(pb->pending(), data.substr(0, 512)) << "a later sync tries the same characters";
}

TEST_F(ProcBufWriteError, PartlyWrittenOutputLeavesExactlyTheRestAtTheStart) {
  // Far more than a pipe holds, so the command's early exit cuts a write
  // short after it has taken some of it.
  const size_t size = 1u << 20;
  const std::string data = pattern(size);
  Inspect pb(static_cast<unsigned>(size));
  pb.open("head -c 100 > " + dir.quoted("got"), std::ios_base::out);
  std::ostream os(&pb);
  os.write(data.data(), static_cast<std::streamsize>(size));
  // The output fills the area exactly, and overflow() is only called for a character beyond it, so
  // nothing has been sent yet.
  ASSERT_EQ(pb.plen(), static_cast<std::streamsize>(size));
  errno = 0;
  EXPECT_EQ(pb.pubsync(), -1);
  EXPECT_EQ(errno, EPIPE);
  const size_t left = static_cast<size_t>(pb.plen());
  ASSERT_GT(left, 0u);
  ASSERT_LT(left, size) << "the command took some of the output before it ended";
  // Both areas start at the object's own memory, so eback() marks where sync() must have moved the
  // rest.
  EXPECT_EQ(pb.pbase(), pb.eback()) << "the rest starts at the start of the put area";
  // If 65536 characters had gone out, 983040 would be left, and they would have to match the data
  // from offset 65536 on.
  EXPECT_TRUE(std::memcmp(pb.pbase(), data.data() + (size - left), left) == 0)
      << "the put area must hold exactly the characters not yet written";
  EXPECT_EQ(pb.pubsync(), -1);
  EXPECT_EQ(static_cast<size_t>(pb.plen()), left);
  // close() does not offer the rest again; it returns the status of head, which ended normally
  // after its 100 characters.
  EXPECT_EQ(pb.close(), 0);
  EXPECT_EQ(slurp(dir.file("got")), data.substr(0, 100));
}

TEST_F(ProcBufWriteError, SysCloseReportsOutputThatNeverArrived) {
  auto pb = closed_reader();
  std::ostream os(pb.get());
  os << "lost";
  // The command itself may end with status 0, but the failed sync() decides the result. The pipe
  // is closed all the same, so close() below finds none.
  EXPECT_EQ(pb->sys_close(), -1);
  EXPECT_EQ(pb->close(), -1);
}

// With the default disposition a SIGPIPE would end the process; a failed
// write must come back as -1 and EPIPE instead, and a SIGPIPE the caller
// already had pending must stay pending.
TEST(ProcBufSigpipeDeathTest, DefaultDispositionDoesNotEndTheProcess) {
  // Made in the parent, which also removes it: the child leaves through _exit(), which runs no
  // destructors.
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string cmd = "exec 0<&-; : > " + dir.quoted("closed");
  // The block runs in a child process whose exit code names the failed check: 10 the command did
  // not close its input in time, 11 wrong result or errno, 12 a SIGPIPE left pending, 13
  // disposition changed. The inner scope ends first, so the destructor's own attempt to write "x"
  // is covered as well.
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_DFL);
        int code = 0;
        {
          proc_buf pb(cmd, std::ios_base::out);
          if (!wait_for([&] { return exists(dir.file("closed")); })) _exit(10);
          std::ostream os(&pb);
          os << "x";
          errno = 0;
          if (pb.pubsync() != -1 || errno != EPIPE) code = 11;
        }
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) code = 12;
        if (signal(SIGPIPE, SIG_DFL) != SIG_DFL) code = 13;
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ProcBufSigpipeDeathTest, CallersPendingSigpipeStaysPending) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string cmd = "exec 0<&-; : > " + dir.quoted("closed");
  // Raised while blocked, the signal stays pending. SigpipeHold notes that on entry and then takes
  // nothing out, since a second SIGPIPE would merge with the first. Code 12 means the caller's
  // signal was lost, 13 that the caller's mask was not restored.
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_set;
        sigemptyset(&pipe_set);
        sigaddset(&pipe_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);
        raise(SIGPIPE);
        int code = 0;
        {
          proc_buf pb(cmd, std::ios_base::out);
          if (!wait_for([&] { return exists(dir.file("closed")); })) _exit(10);
          std::ostream os(&pb);
          os << "x";
          if (pb.pubsync() != -1) code = 11;
        }
        sigset_t pending;
        sigpending(&pending);
        if (!sigismember(&pending, SIGPIPE)) code = 12;
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        if (!sigismember(&mask, SIGPIPE)) code = 13;
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
