// A program built only against the installed library, through pkg-config.
#include <tidewell/_procbuf.h>

#include <_stream.h>
#include <stbuf.h>

#include <istream>
#include <ostream>
#include <string>

int main() {
  proc_buf pb("printf consumer", std::ios_base::in);
  std::istream is(&pb);
  std::string word;
  is >> word;

  char mem[4];
  stbuf sb(mem, 4);
  std::ostream os(&sb);
  // Only four of the six characters fit. At 'e' the area is full, the inherited sync() makes no
  // room, so overflow() refuses it and the stream turns bad.
  os << "abcdef";

  _cout << word << _colon << (os.bad() ? "refused" : "stored") << _comma
        << static_cast<const char*>(nullptr) << "\n";
  _cout.flush();
  return word == "consumer" && os.bad() ? 0 : 1;
}
