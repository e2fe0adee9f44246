// Stream buffers over memory the caller (or the object itself) provides.
//
// The get area starts used up on purpose: these buffers are meant to be
// written into, or refilled by a derived class's underflow(). Nothing here
// ever writes past the memory it was given.
#ifndef TIDEWELL_STBUF_H
#define TIDEWELL_STBUF_H

#include <ios>
#include <iosfwd>
#include <streambuf>

// The const showmanyc() below is deliberately a virtual of its own next to
// the standard non-const one, and dstbuf's four-argument setbuf() a new
// virtual next to the inherited one; compilers that flag hidden overloads
// would otherwise reject every includer built with warnings as errors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

struct stbuf : public std::basic_streambuf<char> {
  stbuf() : esize(0) {}
  // A null b throws, exactly as setbuf() does.
  stbuf(char* b, std::streamsize size) : esize(size) { stbuf::setbuf(b, size); }

  // Throws the const char* "stbuf::setbuf : incorrect parametr" for a null
  // buffer, leaving everything as it was. Pending output is offered to
  // sync() before the areas move; unread input is dropped.
  std::streambuf* setbuf(char* s, std::streamsize n) override;
  // Stores c while there is room; a full area is offered to sync() once
  // and, if still full, c is refused with end-of-file.
  int overflow(int c) override;
  int uflow() override;

  // Characters between the read position and the end of the get area.
  virtual int showmanyc() const;

  // Characters written and not yet handed on.
  std::streamsize plen() const { return pptr() - pbase(); }
  // Characters left to read in the get area.
  std::streamsize glen() const { return gptr() < egptr() ? egptr() - gptr() : 0; }
  // The most one refill may read.
  std::streamsize elen() const { return esize; }

 protected:
  std::streamsize esize;
};

// Writes into one buffer and reads from another.
struct dstbuf : public stbuf {
  dstbuf() {}

  // Keeps the inherited single-buffer form callable on a dstbuf.
  using stbuf::setbuf;
  // A null buffer (or a negative size) gives an empty area.
  virtual std::streambuf* setbuf(char* os, std::streamsize on, char* is, std::streamsize in);
};

#pragma GCC diagnostic pop

// Reads size characters from is; 0 when a read was made (gcount() tells how
// many), -1 when is was already at end of input (only eofbit is added).
// Overloads the system's read(int, void*, size_t), which keeps its meaning.
int read(std::istream* is, char* buff, std::streamsize size);

#endif  // TIDEWELL_STBUF_H
