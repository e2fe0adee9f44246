#include "stbuf.h"

#include <climits>
#include <istream>

namespace {

// A null pointer or a negative size would let the standard bulk copies run
// off the end of memory that was never given; both mean "no area".
std::streamsize usable_size(const char* p, std::streamsize n) {
  return p && n > 0 ? n : 0;
}

}  // namespace

std::streambuf* stbuf::setbuf(char* s, std::streamsize n) {
  if (!s) throw "stbuf::setbuf : incorrect parametr";
  sync();
  n = usable_size(s, n);
  esize = n;
  setp(s, s + n);
  setg(s, s + n, s + n);
  return this;
}

int stbuf::overflow(int c) {
  if (!pbase()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync();
  if (pptr() >= epptr()) {
    sync();
    if (pptr() >= epptr()) return traits_type::eof();
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int stbuf::uflow() {
  const int c = underflow();
  if (traits_type::eq_int_type(c, traits_type::eof())) return c;
  // A derived underflow() may hand back a character without exposing it in
  // the get area; stepping past egptr() would break the area invariants.
  if (gptr() && gptr() < egptr()) gbump(1);
  return c;
}

int stbuf::showmanyc() const {
  if (!gptr() || gptr() >= egptr()) return 0;
  const std::streamsize n = egptr() - gptr();
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

std::streambuf* dstbuf::setbuf(char* os, std::streamsize on, char* is, std::streamsize in) {
  on = usable_size(os, on);
  in = usable_size(is, in);
  esize = in;
  sync();
  setp(os, os + on);
  setg(is, is + in, is + in);
  return this;
}

int read(std::istream* is, char* buff, std::streamsize size) {
  if (!is) return -1;
  std::streambuf* sb = is->rdbuf();
  if (!sb ||
      std::istream::traits_type::eq_int_type(sb->sgetc(), std::istream::traits_type::eof())) {
    is->setstate(std::ios_base::eofbit);
    return -1;
  }
  is->read(buff, size);
  return 0;
}
