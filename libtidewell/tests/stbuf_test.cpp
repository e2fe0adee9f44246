// stbuf, dstbuf, stbufself and read(), driven through standard streams.
#include "stbuf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "_procbuf.h"

namespace {

// Exposes the area pointers of a buffer, and records what sync() was handed.
template <class Base>
struct Open : Base {
  using Base::Base;
  using Base::eback;
  using Base::egptr;
  using Base::epptr;
  using Base::gptr;
  using Base::pbase;
  using Base::pptr;
  using Base::setg;

  // Copies the pending characters but leaves pptr() where it was, so a put area that was full is
  // still full after this sync() and the next character is refused.
  int sync() override {
    ++syncs;
    handed.assign(this->pbase(), this->pptr());
    handed_at = this->pbase();
    esize_at_sync = this->elen();
    return 0;
  }
  int syncs = 0;
  std::string handed;
  char* handed_at = nullptr;
  // Starts at -1, a value the tests never expect, so a sync() that did not run cannot pass for a
  // recorded size.
  std::streamsize esize_at_sync = -1;
};

// A buffer whose sync() drains the put area into a string, like a device.
struct Draining : stbuf {
  using stbuf::stbuf;
  // Takes the characters from pbase() to pptr(), then frees the whole area. Without a put area the
  // pointers are null and nothing is appended.
  int sync() override {
    if (pbase()) out.append(pbase(), pptr());
    // setp() moves pptr() back to the start. Without it the area would stay full, and the next
    // sync() would append the same characters again.
    setp(pbase(), epptr());
    return 0;
  }
  std::string out;
};

// A buffer whose underflow() refills from a string, at most elen() at a time.
struct Refilling : stbuf {
  Refilling(char* b, std::streamsize n, std::string source) : stbuf(b, n), src(std::move(source)) {}
  // Exposes a character without consuming it. Unread input is answered without a refill, and a
  // used-up source gives end of file. With "tidewell" and a size of 3 the refills are "tid", "ewe"
  // and "ll".
  int underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (pos >= src.size()) return traits_type::eof();
    const size_t n = std::min(src.size() - pos, static_cast<size_t>(elen()));
    // Relies on eback() pointing at the start of the buffer even while the get area is empty,
    // which is how stbuf leaves it after setbuf().
    std::memcpy(eback(), src.data() + pos, n);
    pos += n;
    ++refills;
    setg(eback(), eback(), eback() + n);
    // to_int_type() keeps a character with the high bit set from being taken for end of file.
    return traits_type::to_int_type(*gptr());
  }
  std::string src;
  size_t pos = 0;
  int refills = 0;
};

// Must not occur in the text the tests write, or an overrun could go unnoticed.
constexpr char kGuard = '#';

// A 4-character buffer at the front of guarded memory.
struct Guarded {
  char mem[16];
  Guarded() { std::memset(mem, kGuard, sizeof mem); }
  // Checks from index `from` to the end of mem. With a buffer of 4, guard_intact(4) covers the 12
  // bytes behind it.
  bool guard_intact(size_t from) const {
    for (size_t i = from; i < sizeof mem; ++i)
      if (mem[i] != kGuard) return false;
    return true;
  }
};

// One way of sending text to a stream. The name becomes the suffix of the test's name.
struct Writer {
  const char* name;
  std::function<void(std::ostream&, const char*)> write;
};
// googletest finds this overload by argument type and prints the name in place of the object's raw
// bytes.
void PrintTo(const Writer& c, std::ostream* os) {
  *os << c.name;
}

class FullBuffer : public ::testing::TestWithParam<Writer> {};

// "abcd" fills the area and 'e' is refused, which sets badbit. The four stored characters remain,
// so plen() still reports 4.
TEST_P(FullBuffer, StoresWhatFitsThenRefusesWithBadState) {
  Guarded g;
  stbuf sb(g.mem, 4);
  std::ostream os(&sb);
  GetParam().write(os, "abcdef");
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(std::string(g.mem, 4), "abcd");
  EXPECT_TRUE(g.guard_intact(4)) << "a byte was written past the buffer";
  EXPECT_EQ(sb.plen(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FullBuffer,
    ::testing::Values(Writer{"Inserter", [](std::ostream& os, const char* s) { os << s; }},
                      Writer{"Block",
                             [](std::ostream& os, const char* s) { os.write(s, std::strlen(s)); }},
                      Writer{"OneByOne",
                             [](std::ostream& os, const char* s) {
                               // The loop runs on after 'e' is refused. By then badbit is set, so
                               // put('f') does not reach the buffer.
                               for (; *s; ++s) os.put(*s);
                             }}),
    [](const ::testing::TestParamInfo<Writer>& info) { return info.param.name; });

TEST(Stbuf, FourthCharacterStillFitsTheFifthIsRefused) {
  Guarded g;
  stbuf sb(g.mem, 4);
  std::ostream os(&sb);
  os << "abcd";
  EXPECT_TRUE(os.good());
  os.put('e');
  EXPECT_TRUE(os.bad());
  // Calls the buffer directly, because the stream is already bad and would stop the character
  // before it got there.
  EXPECT_EQ(sb.overflow('f'), std::char_traits<char>::eof());
  EXPECT_TRUE(g.guard_intact(4));
}

// Turns the outcome of f into text that can be compared. Only a thrown C string gives its own
// text; the two bracketed results keep another exception type apart from no exception.
std::string thrown_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const char* text) {
    return text;
  } catch (...) {
    return "<an exception of another type>";
  }
  return "<nothing thrown>";
}

// A null pointer is refused whatever the size, through setbuf() and pubsetbuf() alike. The two
// characters already written must survive, and "cd" must land right behind them.
TEST(Stbuf, NullBufferThrowsTheExactTextAndChangesNothing) {
  Guarded g;
  Open<stbuf> sb(g.mem, 4);
  std::ostream os(&sb);
  os << "ab";
  EXPECT_EQ(thrown_text([&] { sb.setbuf(nullptr, 8); }), "stbuf::setbuf : incorrect parametr");
  EXPECT_EQ(thrown_text([&] { sb.pubsetbuf(nullptr, 0); }), "stbuf::setbuf : incorrect parametr");
  EXPECT_EQ(sb.syncs, 0) << "nothing may happen before the refusal";
  EXPECT_EQ(sb.pbase(), g.mem);
  EXPECT_EQ(sb.pptr(), g.mem + 2);
  EXPECT_EQ(sb.epptr(), g.mem + 4);
  EXPECT_EQ(sb.gptr(), g.mem + 4);
  EXPECT_EQ(sb.elen(), 4);
  os << "cd";
  EXPECT_TRUE(os.good());
  EXPECT_EQ(std::string(g.mem, 4), "abcd");
}

// The two-argument setbuf() of dstbuf refuses null even with size 0, unlike its four-argument
// form, which accepts null buffers.
TEST(Stbuf, ConstructorWithNullBufferThrowsTheSameText) {
  EXPECT_EQ(thrown_text([] { stbuf sb(nullptr, 3); }), "stbuf::setbuf : incorrect parametr");
  EXPECT_EQ(thrown_text([] {
              dstbuf d;
              d.setbuf(nullptr, 0);
            }),
            "stbuf::setbuf : incorrect parametr");
}

// The memory holds readable text, but a new buffer starts with gptr() at egptr(), so none of it
// counts as input. The const reference selects the const overload of showmanyc().
TEST(Stbuf, InputEndsAtOnceOnAFreshBuffer) {
  char mem[8] = "1234567";
  stbuf sb(mem, 7);
  const stbuf& view = sb;
  EXPECT_EQ(view.showmanyc(), 0);
  EXPECT_EQ(sb.glen(), 0);
  std::istream is(&sb);
  EXPECT_EQ(is.get(), std::char_traits<char>::eof());
  EXPECT_TRUE(is.eof());
}

// A default-constructed stbuf has no areas. Here even overflow(eof) gives end of file, whereas
// with a buffer in place it gives the result of sync().
TEST(Stbuf, WithoutAPutAreaEveryCharacterIsRefused) {
  stbuf sb;
  EXPECT_EQ(sb.overflow('x'), std::char_traits<char>::eof());
  EXPECT_EQ(sb.overflow(std::char_traits<char>::eof()), std::char_traits<char>::eof());
  std::ostream os(&sb);
  os << "x";
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(sb.elen(), 0);
  EXPECT_EQ(sb.plen(), 0);
}

// End of file as the argument means there is no character to store, so only the result of sync()
// matters: 0 for the plain buffer, -1 for the failing one.
TEST(Stbuf, OverflowWithEndOfFileReturnsWhatSyncReturns) {
  char mem[4];
  stbuf plain(mem, 4);
  EXPECT_EQ(plain.overflow(std::char_traits<char>::eof()), 0);

  struct Failing : stbuf {
    using stbuf::stbuf;
    int sync() override { return -1; }
  } failing(mem, 4);
  EXPECT_EQ(failing.overflow(std::char_traits<char>::eof()), -1);
}

// 'e' finds the area full, sync() drains "abcd", and 'e' goes to the front. The same happens at
// 'i' with "efgh".
TEST(Stbuf, FullAreaIsOfferedToSyncThenTheCharacterIsStored) {
  char mem[4];
  Draining sb(mem, 4);
  std::ostream os(&sb);
  os << "abcdefghij";
  EXPECT_TRUE(os.good());
  // "ij" is still in the put area at this point; without the flush, out would end at "abcdefgh".
  os.flush();
  EXPECT_EQ(sb.out, "abcdefghij");
}

// After the move the put area is empty and spans all six characters. The get area is empty too,
// but its start is the new buffer and its current position the end, so a derived underflow() can
// refill from eback().
TEST(Stbuf, SetbufHandsPendingOutputToSyncBeforeMoving) {
  char first[4];
  char second[6];
  Open<stbuf> sb(first, 4);
  std::ostream os(&sb);
  os << "xy";
  sb.pubsetbuf(second, 6);
  EXPECT_EQ(sb.syncs, 1);
  EXPECT_EQ(sb.handed, "xy");
  EXPECT_EQ(sb.handed_at, first) << "sync() must run while the old areas are in place";
  EXPECT_EQ(sb.pbase(), second);
  EXPECT_EQ(sb.pptr(), second);
  EXPECT_EQ(sb.epptr(), second + 6);
  EXPECT_EQ(sb.eback(), second);
  EXPECT_EQ(sb.gptr(), second + 6);
  EXPECT_EQ(sb.egptr(), second + 6);
  EXPECT_EQ(sb.elen(), 6);
  os << "z";
  EXPECT_EQ(second[0], 'z');
}

TEST(Stbuf, SetbufDropsUnreadInput) {
  char first[4] = {'a', 'b', 'c', 'd'};
  char second[4];
  Open<stbuf> sb(first, 4);
  // Makes four characters readable by hand, since a new buffer exposes none.
  sb.setg(first, first, first + 4);
  EXPECT_EQ(sb.glen(), 4);
  sb.setbuf(second, 4);
  EXPECT_EQ(sb.glen(), 0);
  std::istream is(&sb);
  EXPECT_EQ(is.get(), std::char_traits<char>::eof());
}

// Three of the eight characters are already consumed, so 8 - 3 = 5 remain. The const showmanyc()
// and glen() must agree.
TEST(Stbuf, ShowmanycConstCountsUnreadCharacters) {
  char mem[8];
  Open<stbuf> sb(mem, 8);
  sb.setg(mem, mem + 3, mem + 8);
  const stbuf& view = sb;
  EXPECT_EQ(view.showmanyc(), 5);
  EXPECT_EQ(sb.glen(), 5);
}

// One way of reading a stream to its end; each goes through the buffer's refills by a different
// route.
struct Reader {
  const char* name;
  std::function<std::string(std::istream&)> read_all;
};
void PrintTo(const Reader& c, std::ostream* os) {
  *os << c.name;
}

class RefilledInput : public ::testing::TestWithParam<Reader> {};

// Eight characters through a buffer of 3 take refills of 3, 3 and 2. underflow() only exposes a
// character, so uflow() has to advance past it, or the first character of a refill would come out
// twice. The last sbumpc() finds the source used up and adds no refill.
TEST_P(RefilledInput, UflowConsumesExactlyWhatUnderflowSupplied) {
  char mem[3];
  Refilling sb(mem, 3, "tidewell");
  std::istream is(&sb);
  EXPECT_EQ(GetParam().read_all(is), "tidewell");
  EXPECT_EQ(sb.refills, 3);
  EXPECT_EQ(sb.sbumpc(), std::char_traits<char>::eof());
}

INSTANTIATE_TEST_SUITE_P(
    Readers, RefilledInput,
    ::testing::Values(Reader{"InChars",
                             [](std::istream& is) {
                               std::string s;
                               for (int c; (c = is.get()) != std::char_traits<char>::eof();)
                                 s += static_cast<char>(c);
                               return s;
                             }},
                      Reader{"InChunks",
                             [](std::istream& is) {
                               std::string s;
                               char chunk[5];
                               // The second read() gets only "ell" and fails, so gcount() must be
                               // checked to keep those three. The third gets nothing and ends the
                               // loop.
                               while (is.read(chunk, sizeof chunk) || is.gcount() > 0)
                                 s.append(chunk, static_cast<size_t>(is.gcount()));
                               return s;
                             }},
                      Reader{"BufferIterator",
                             [](std::istream& is) {
                               // The iterators take characters straight from the buffer, without
                               // the stream's read functions.
                               return std::string(std::istreambuf_iterator<char>(is),
                                                  std::istreambuf_iterator<char>());
                             }}),
    [](const ::testing::TestParamInfo<Reader>& info) { return info.param.name; });

TEST(Stbuf, UflowNeverStepsPastTheGetArea) {
  // A refill that answers a character without exposing it in the get area.
  struct Unexposed : Open<stbuf> {
    using Open<stbuf>::Open;
    int underflow() override { return 'q'; }
  };
  char mem[4];
  // The get area is empty, with gptr() and egptr() both at mem + 4. uflow() has to return 'q'
  // without advancing, otherwise gptr() would pass egptr().
  Unexposed sb(mem, 4);
  EXPECT_EQ(sb.sbumpc(), 'q');
  EXPECT_EQ(sb.gptr(), mem + 4);
  EXPECT_EQ(sb.egptr(), mem + 4);
}

// The first pair of arguments is the output buffer, the second the input buffer, and elen()
// reports the input size. The input area starts out empty at in + 5, so its text is neither read
// nor overwritten.
TEST(Dstbuf, WritesGoToTheOutputBufferAndReadsEndAtOnce) {
  char out[4];
  char in[6] = "input";
  Open<dstbuf> d;
  d.setbuf(out, 4, in, 5);
  EXPECT_EQ(d.elen(), 5);
  EXPECT_EQ(d.eback(), in);
  EXPECT_EQ(d.gptr(), in + 5);
  std::ostream os(&d);
  os << "abcdef";
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(std::string(out, 4), "abcd");
  EXPECT_STREQ(in, "input");
  std::istream is(&d);
  EXPECT_EQ(is.get(), std::char_traits<char>::eof());
}

// Fixes the order inside the four-argument setbuf(): when sync() runs, elen() is already the new 9
// instead of 2, while pbase() is still out1.
TEST(Dstbuf, SetbufSetsTheInputSizeThenHandsPendingOutputToSync) {
  char out1[4];
  char out2[4];
  char in[9];
  Open<dstbuf> d;
  d.setbuf(out1, 4, in, 2);
  std::ostream os(&d);
  os << "ab";
  d.setbuf(out2, 4, in, 9);
  EXPECT_EQ(d.handed, "ab");
  EXPECT_EQ(d.handed_at, out1);
  EXPECT_EQ(d.esize_at_sync, 9);
  EXPECT_EQ(d.pbase(), out2);
  EXPECT_EQ(d.plen(), 0);
}

// The four-argument overload must not hide the inherited one. "hello" fills the five characters
// exactly, so nothing is refused.
TEST(Dstbuf, InheritedSingleBufferFormStillWorks) {
  char mem[5];
  dstbuf d;
  d.setbuf(mem, 5);
  std::ostream os(&d);
  os << "hello";
  EXPECT_TRUE(os.good());
  EXPECT_EQ(std::string(mem, 5), "hello");
}

// Each buffer is described by a null flag and a size, so a null pointer can be combined with a
// nonzero size.
struct Sizes {
  const char* name;
  bool null_out;
  std::streamsize on;
  bool null_in;
  std::streamsize in;
};
void PrintTo(const Sizes& c, std::ostream* os) {
  *os << c.name;
}

class DstbufWithoutMemory : public ::testing::TestWithParam<Sizes> {};

// Null buffers come with size 0; a null buffer with a size, or a negative
// size, must not let the stream write or read through the pointer.
TEST_P(DstbufWithoutMemory, RefusesOutputAndEndsInput) {
  const Sizes& p = GetParam();
  // Zero-filled, so that a character stored at the front would show up in the final comparison.
  char out[8] = "";
  char in[8] = "";
  Open<dstbuf> d;
  d.setbuf(p.null_out ? nullptr : out, p.on, p.null_in ? nullptr : in, p.in);
  // Compares the two ends with each other, so the check holds for null areas and for empty areas
  // in real memory.
  EXPECT_EQ(d.pptr(), d.epptr());
  EXPECT_EQ(d.gptr(), d.egptr());
  EXPECT_EQ(d.elen(), 0);
  std::ostream os(&d);
  os << "abc";
  EXPECT_TRUE(os.bad());
  std::istream is(&d);
  char got[4];
  is.read(got, 3);
  EXPECT_EQ(is.gcount(), 0);
  EXPECT_STREQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DstbufWithoutMemory,
                         ::testing::Values(Sizes{"NullWithZero", true, 0, true, 0},
                                           Sizes{"NullWithSize", true, 5, true, 5},
                                           Sizes{"NegativeSizes", false, -3, false, -3}),
                         [](const ::testing::TestParamInfo<Sizes>& info) {
                           return info.param.name;
                         });

// A size of -4 has to count as 0. Added to the pointer as it stands, it would put the end of the
// area before its start.
TEST(Stbuf, NegativeSizeGivesEmptyAreas) {
  char mem[8] = "";
  stbuf sb(mem, -4);
  EXPECT_EQ(sb.elen(), 0);
  std::ostream os(&sb);
  os << "abc";
  EXPECT_TRUE(os.bad());
  EXPECT_STREQ(mem, "");
}

// The buffer comes from the object itself, but the limit works as with outside memory: three
// characters fit and the fourth is refused.
TEST(Stbufself, OwnsABufferOfTheGivenSize) {
  Open<stbufself> sb(3);
  EXPECT_EQ(sb.elen(), 3);
  EXPECT_EQ(sb.epptr() - sb.pbase(), 3);
  std::ostream os(&sb);
  os << "abc";
  EXPECT_TRUE(os.good());
  EXPECT_EQ(std::string(sb.pbase(), 3), "abc");
  os << "d";
  EXPECT_TRUE(os.bad());
}

TEST(Stbufself, ZeroSizeRefusesEverything) {
  stbufself sb(0);
  std::ostream os(&sb);
  os << "a";
  EXPECT_TRUE(os.bad());
  std::istream is(&sb);
  EXPECT_EQ(is.get(), std::char_traits<char>::eof());
}

// Moving the areas to the caller's memory must not make the destructor
// release that memory (or leak its own): the sanitizer build checks both.
TEST(Stbufself, ReleasesItsOwnBufferAfterSetbufMovedTheAreas) {
  char caller[8] = "1234567";
  {
    stbufself sb(16);
    sb.pubsetbuf(caller, 7);
    std::ostream os(&sb);
    os << "ab";
  }
  // Checked after sb is gone. "ab" replaced the first two characters and the rest of the caller's
  // text is untouched.
  EXPECT_STREQ(caller, "ab34567");
}

// preset holds flags set before the call; result, gcount and state are what is expected after it.
struct ReadCase {
  const char* name;
  const char* content;
  std::ios_base::iostate preset;
  std::streamsize size;
  int result;
  std::streamsize gcount;
  std::ios_base::iostate state;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class FreeRead : public ::testing::TestWithParam<ReadCase> {};

// read() returns -1 when there is no character at all and 0 otherwise, even if fewer came than
// were asked for. The caller learns the number from gcount().
TEST_P(FreeRead, ReportsEndOfInputApartFromAShortRead) {
  const ReadCase& c = GetParam();
  std::istringstream is(c.content);
  is.setstate(c.preset);
  char buff[16];
  // Filled with guards so that the check at buff[gcount] shows that nothing, not even a closing
  // zero, is written behind the data.
  std::memset(buff, kGuard, sizeof buff);
  EXPECT_EQ(read(&is, buff, c.size), c.result);
  EXPECT_EQ(is.gcount(), c.gcount);
  EXPECT_EQ(is.rdstate(), c.state);
  EXPECT_EQ(std::string(buff, static_cast<size_t>(c.gcount)),
            std::string(c.content, static_cast<size_t>(c.gcount)));
  EXPECT_EQ(buff[c.gcount], kGuard);
}

const auto kEof = std::ios_base::eofbit;
const auto kFail = std::ios_base::failbit;
const auto kGood = std::ios_base::goodbit;

// Empty input sets eofbit alone, while a short read also sets failbit. Asking for 0 characters
// gives 0 and leaves the state good.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeRead,
    ::testing::Values(ReadCase{"EmptyInput", "", kGood, 5, -1, 0, kEof},
                      ReadCase{"FewerThanAsked", "abc", kGood, 5, 0, 3, kEof | kFail},
                      ReadCase{"ExactlyAsked", "abcde", kGood, 5, 0, 5, kGood},
                      ReadCase{"KeepsWhiteSpace", "  a b", kGood, 5, 0, 5, kGood},
                      ReadCase{"ZeroSize", "abc", kGood, 0, 0, 0, kGood},
                      // The look-ahead ignores the state flags: data is there, so this is
                      // not end of input, although the stream's own read refuses to run.
                      ReadCase{"StateAlreadySet", "abc", kEof, 2, 0, 0, kEof | kFail},
                      ReadCase{"EndOfInputAddsOnlyEof", "", kFail, 2, -1, 0, kEof | kFail}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A new stbuf has an empty get area, so the look-ahead meets end of file at once and failbit stays
// clear.
TEST(FreeRead, EndsAtOnceOnAnStbufStream) {
  char mem[4];
  stbuf sb(mem, 4);
  std::istream is(&sb);
  char buff[4];
  EXPECT_EQ(read(&is, buff, 4), -1);
  EXPECT_EQ(is.rdstate(), std::ios_base::eofbit);
}

// A null stream pointer gives -1 as well. A stream without a buffer also gets eofbit, so its state
// tells of the end too.
TEST(FreeRead, StreamWithoutBufferOrNoStreamIsEndOfInput) {
  char buff[4];
  EXPECT_EQ(read(static_cast<std::istream*>(nullptr), buff, 4), -1);
  std::istream bare(nullptr);
  EXPECT_EQ(read(&bare, buff, 4), -1);
  EXPECT_TRUE(bare.eof());
}

// The library's read() shares its name with the POSIX call. An int as first argument must still
// select the system function, which returns a byte count instead of 0 or -1.
TEST(FreeRead, SystemReadKeepsItsMeaning) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The byte has to be in the pipe before read(), which would otherwise block.
  ASSERT_EQ(write(fds[1], "z", 1), 1);
  char c = 0;
  const int fd = fds[0];
  EXPECT_EQ(read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'z');
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
