// An output stream whose string writers take a null pointer calmly, and one
// of them on the standard output.
#ifndef TIDEWELL_STREAM_H
#define TIDEWELL_STREAM_H

#include <ostream>
#include <streambuf>
#include <string>

#include "str.h"

struct _Ostream : public std::ostream {
  explicit _Ostream(std::streambuf* sb);
  // Leaves flushing to whoever owns the buffer.
  virtual ~_Ostream();

  // Numbers, characters and manipulators keep their standard meaning; only
  // the string writers below are our own.
  using std::ostream::operator<<;

  _Ostream& operator<<(const char* s) { return puts(s); }
  _Ostream& operator<<(char* s) { return puts(s); }
  // Every byte of the string, embedded zeros included.
  _Ostream& operator<<(const std::string& s) {
    write(s.data(), static_cast<std::streamsize>(s.size()));
    return *this;
  }

 private:
  // "(undef)" for a null pointer; nothing for "".
  _Ostream& puts(const char* sh);
};

// Shares std::cout's buffer, as it was when the library was loaded.
extern _Ostream _cout;

#endif  // TIDEWELL_STREAM_H
