// _Ostream, _cout and the exported text constants.
#include "_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "stbuf.h"
#include "str.h"

namespace {

// The sizes are part of the interface: a consumer may size arrays by them.
static_assert(sizeof(pusto) == 1);
// The sizes include the closing zero: " (null)" has 7 characters and so takes 8 bytes. A changed
// text length stops the build here.
static_assert(sizeof(not_exist) == 8);
static_assert(sizeof(err) == 7);
static_assert(sizeof(_colon) == 4);
static_assert(sizeof(_pipe) == 4);
static_assert(sizeof(_eq) == 4);
static_assert(sizeof(_ok) == 4);
static_assert(sizeof(_no) == 4);
static_assert(sizeof(_true) == 6);
static_assert(sizeof(_false) == 7);
static_assert(sizeof(_comma) == 4);
static_assert(sizeof(_hex) == 17);
static_assert(sizeof(main_LOG) == 5);
static_assert(sizeof(_undef) == 8);

// size is stored separately because value is a plain pointer and no longer carries the length of
// the array.
struct Constant {
  const char* name;
  const char* value;
  size_t size;
  const char* text;
};
void PrintTo(const Constant& c, std::ostream* os) {
  *os << c.name;
}

class Constants : public ::testing::TestWithParam<Constant> {};

// The first check compares all bytes including the closing zero. The second rules out an earlier
// zero: " ok" has length 3, and 3 + 1 must equal its size of 4.
TEST_P(Constants, HoldExactlyTheirTextAndOneZero) {
  const Constant& c = GetParam();
  EXPECT_EQ(std::string(c.value, c.size), std::string(c.text, c.size));
  EXPECT_EQ(std::strlen(c.value) + 1, c.size);
}

// Needs the array itself as name, since sizeof on a pointer would give the pointer's size. #name
// supplies the identifier as text.
#define TIDEWELL_CONSTANT(name, text) \
  Constant {                          \
#name, name, sizeof(name), text   \
  }

INSTANTIATE_TEST_SUITE_P(
    Table, Constants,
    ::testing::Values(TIDEWELL_CONSTANT(pusto, ""), TIDEWELL_CONSTANT(not_exist, " (null)"),
                      TIDEWELL_CONSTANT(err, " error"), TIDEWELL_CONSTANT(_colon, " : "),
                      TIDEWELL_CONSTANT(_pipe, " | "), TIDEWELL_CONSTANT(_eq, " = "),
                      TIDEWELL_CONSTANT(_ok, " ok"), TIDEWELL_CONSTANT(_no, " no"),
                      TIDEWELL_CONSTANT(_true, " true"), TIDEWELL_CONSTANT(_false, " false"),
                      TIDEWELL_CONSTANT(_comma, " ; "), TIDEWELL_CONSTANT(_hex, "0123456789ABCDEF"),
                      TIDEWELL_CONSTANT(main_LOG, "main"), TIDEWELL_CONSTANT(_undef, "(undef)")),
    [](const ::testing::TestParamInfo<Constant>& info) {
      // Drops underscores, which googletest does not want in parameter names: not_exist becomes
      // notexist. The shortened names must stay distinct.
      std::string n;
      for (const char* p = info.param.name; *p; ++p)
        if (*p != '_') n += *p;
      return n;
    });

struct Text {
  const char* name;
  const char* input;
  const char* expected;
};
void PrintTo(const Text& c, std::ostream* os) {
  *os << c.name;
}

class StringWriters : public ::testing::TestWithParam<Text> {};

// Runs each text through the const char* and the char* inserter, which must agree. A null pointer
// is written as "(undef)" and leaves the stream good.
TEST_P(StringWriters, WriteTheTextOrUndefForNull) {
  const Text& t = GetParam();
  std::stringbuf sb;
  _Ostream os(&sb);
  const char* as_const = t.input;
  os << as_const;
  EXPECT_EQ(sb.str(), t.expected);
  // Empties the buffer so that the second check sees only the second write.
  sb.str("");
  // Provides writable storage for the char* case. A std::string cannot be built from null, so null
  // becomes "" here and is restored in the pointer below.
  std::string copy = t.input ? t.input : "";
  char* as_mutable = t.input ? copy.data() : nullptr;
  os << as_mutable;
  EXPECT_EQ(sb.str(), t.expected);
  EXPECT_TRUE(os.good());
}

INSTANTIATE_TEST_SUITE_P(Cases, StringWriters,
                         ::testing::Values(Text{"Null", nullptr, "(undef)"}, Text{"Empty", "", ""},
                                           Text{"Word", "tidewell", "tidewell"}),
                         [](const ::testing::TestParamInfo<Text>& info) {
                           return info.param.name;
                         });

TEST(Ostream, WritersChainAndStdStringKeepsEveryByte) {
  std::stringbuf sb;
  _Ostream os(&sb);
  const char* none = nullptr;
  // The explicit length 3 keeps the zero inside the string. The total is 1 + 7 + 3 + 3 + 1 = 15
  // bytes, so the expected string needs its length as well.
  os << "a" << none << std::string("b\0c", 3) << _colon << "d";
  EXPECT_EQ(sb.str(), std::string("a(undef)b\0c : d", 15));
}

// Without the standard inserters, a number would go out as one character
// of that code, and std::endl would not compile.
TEST(Ostream, NumbersAndManipulatorsKeepTheirStandardMeaning) {
  std::stringbuf sb;
  _Ostream os(&sb);
  // std::hex affects only what follows it: 42 stays decimal and 255 becomes ff.
  os << "n=" << 42 << ' ' << std::hex << 255 << std::endl;
  EXPECT_EQ(sb.str(), "n=42 ff\n");
}

TEST(Ostream, UndefIsWrittenAsOneBlock) {
  // Counts block writes; characters put one at a time never reach xsputn.
  struct Counting : std::stringbuf {
    int blocks = 0;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      // Passes the text on, so the content can be checked along with the count.
      ++blocks;
      return std::stringbuf::xsputn(s, n);
    }
  } sb;
  _Ostream os(&sb);
  os << static_cast<const char*>(nullptr);
  EXPECT_EQ(sb.blocks, 1);
  EXPECT_EQ(sb.str(), "(undef)");
}

// The custom inserter must report a refused character as the standard one does: "abcd" is stored,
// 'e' is refused and badbit is set.
TEST(Ostream, FullBufferLeavesTheStreamBad) {
  char mem[4];
  stbuf sb(mem, 4);
  _Ostream os(&sb);
  os << "abcdef";
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(std::string(mem, 4), "abcd");
}

// The buffer outlives the stream, so syncs can be read after the inner scope ends. The text is
// there without a flush because it was written straight into the buffer.
TEST(Ostream, DestructorDoesNotFlush) {
  struct Syncs : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return 0;
    }
  } sb;
  {
    _Ostream os(&sb);
    os << "pending";
  }
  EXPECT_EQ(sb.syncs, 0);
  EXPECT_EQ(sb.str(), "pending");
}

// _cout and std::cout use one buffer, so output through either keeps its order.
TEST(Cout, SharesTheStandardOutputBuffer) {
  EXPECT_EQ(_cout.rdbuf(), std::cout.rdbuf());
  testing::internal::CaptureStdout();
  _cout << "to stdout " << static_cast<char*>(nullptr) << std::string(" ok");
  // Sends on what the buffer may still hold before the captured text is read.
  _cout.flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout (undef) ok");
}

}  // namespace
