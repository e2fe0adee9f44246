#include "_procbuf.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <ios>

#include <pthread.h>

namespace {

constexpr unsigned int kPipeBufferSize = 512;

FILE* start_command(const std::string& command, int mode) {
  const bool reading = (mode & std::ios_base::in) != 0;
  // Close-on-exec keeps the pipe out of every other child this process
  // starts: an inherited write end would hold the command's input open and
  // pclose() would wait for ever.
  FILE* fs = popen(command.c_str(), reading ? "re" : "we");
  // Unbuffered, so that what sync() reports as written has really reached
  // the command and a failed write leaves nothing hidden in stdio's buffer.
  if (fs && !reading) setvbuf(fs, nullptr, _IONBF, 0);
  return fs;
}

// A command that closed its input must not end this process with SIGPIPE:
// the write's EPIPE is the answer. The disposition is never touched; the
// signal is held back in this thread and a SIGPIPE raised by our own write
// is taken out of the pending set before the mask is restored.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHold() {
    const int saved_errno = errno;
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec no_wait{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    errno = saved_errno;
  }
  SigpipeHold(const SigpipeHold&) = delete;
  SigpipeHold& operator=(const SigpipeHold&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
  bool was_pending_ = false;
};

}  // namespace

stbufself::stbufself(unsigned int sz) : stbuf(new char[sz], sz), owned(eback()) {}

stbufself::~stbufself() {
  delete[] owned;
}

proc_buf::proc_buf(const std::string& command, int mode)
    : stbufself(kPipeBufferSize), fs(start_command(command, mode)) {}

proc_buf::proc_buf(unsigned int sz) : stbufself(sz), fs(nullptr) {}

proc_buf::~proc_buf() {
  // Tearing down a buffer must not disturb what the caller reads in errno.
  const int saved_errno = errno;
  Reset();
  errno = saved_errno;
}

void proc_buf::open(const std::string& command, int mode) {
  if (fs) Reset();
  fs = start_command(command, mode);
}

int proc_buf::sys_close() {
  if (!fs) return -1;
  const int flushed = overflow(traits_type::eof());
  const int status = close();
  return flushed == 0 ? status : -1;
}

int proc_buf::underflow() {
  errno = 0;
  // Only refill a used-up area; unread characters are never overwritten.
  if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!fs || feof(fs) || !eback() || esize <= 0) return traits_type::eof();
  const size_t got = fread(eback(), 1, static_cast<size_t>(esize), fs);
  if (got == 0) return traits_type::eof();
  setg(eback(), eback(), eback() + got);
  return traits_type::to_int_type(*gptr());
}

int proc_buf::sync() {
  errno = 0;
  if (!pbase()) return -1;
  if (pptr() == pbase()) {
    setp(pbase(), epptr());
    return 0;
  }
  if (!fs) return -1;
  const char* from = pbase();
  size_t left = static_cast<size_t>(pptr() - pbase());
  SigpipeHold hold;
  while (left > 0) {
    const size_t done = fwrite(from, 1, left, fs);
    if (done == 0) {
      std::memmove(pbase(), from, left);
      setp(pbase(), epptr());
      // pbump() takes an int, while a buffer may hold more than INT_MAX.
      while (left > 0) {
        const int step = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        pbump(step);
        left -= static_cast<size_t>(step);
      }
      return -1;
    }
    from += done;
    left -= done;
  }
  setp(pbase(), epptr());
  return 0;
}

int proc_buf::showmanyc() const {
  return stbuf::showmanyc();
}
