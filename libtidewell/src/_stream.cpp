// <iostream> comes first: its initialiser must run before _cout below takes
// std::cout's buffer.
#include <iostream>

#include "_stream.h"

_Ostream::_Ostream(std::streambuf* sb) : std::ostream(sb) {}

_Ostream::~_Ostream() {}

_Ostream& _Ostream::puts(const char* sh) {
  if (!sh) {
    write(_undef, sizeof(_undef) - 1);
    return *this;
  }
  for (; *sh && good(); ++sh) put(*sh);
  return *this;
}

_Ostream _cout(std::cout.rdbuf());
