// A stream buffer on a command run through the shell: an input stream on it
// reads the command's standard output, an output stream feeds its standard
// input. The caller composes the command line and is responsible for its
// quoting.
#ifndef TIDEWELL_PROCBUF_H
#define TIDEWELL_PROCBUF_H

#include <cstdio>
#include <string>

#include "stbuf.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

// An stbuf on a buffer of its own, released with the object.
struct stbufself : public stbuf {
  explicit stbufself(unsigned int sz);
  virtual ~stbufself();

  stbufself(const stbufself&) = delete;
  stbufself& operator=(const stbufself&) = delete;

 private:
  // Remembered apart from the area pointers: setbuf() may have moved the
  // areas to memory this object does not own.
  char* owned;
};

// One buffer of 512 characters serves the one direction that the mode gave:
// a mode holding std::ios_base::in reads from the command, any other writes
// to it. A command that cannot be started leaves no pipe: reads end at once
// and every sync() fails. A command that has closed its input makes sync()
// fail with EPIPE, never with a SIGPIPE; no signal disposition is touched.
struct proc_buf : public stbufself {
  proc_buf(const std::string& command, int mode);
  // A buffer of sz characters with no command yet; open() starts one.
  explicit proc_buf(unsigned int sz);
  virtual ~proc_buf();

  // Pending output goes to the running command, which is closed and waited
  // for; then the new command starts. Characters already read from the old
  // command and not yet consumed are delivered first.
  void open(const std::string& command, int mode);

  // Closes the pipe and waits for the command without handing on pending
  // output. Returns the command's wait status as pclose() reports it, or -1
  // when no pipe is open.
  int close() {
    if (!fs) return -1;
    const int status = pclose(fs);
    fs = nullptr;
    return status;
  }
  // Hands on pending output, then closes; both results are ignored.
  void Reset() {
    overflow(traits_type::eof());
    close();
  }
  // Reset() that reports: the command's wait status, or -1 when no pipe was
  // open, pending output could not all be written, or pclose() failed.
  int sys_close();

  int underflow() override;
  int sync() override;
  int showmanyc() const override;

 private:
  FILE* fs;
};

#pragma GCC diagnostic pop

#endif  // TIDEWELL_PROCBUF_H
