// The engine's own reading of sscanf("%u"), which libclamav calls for
// every number of every logical signature it evaluates, gives what the C
// library gives.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/ScanUnsigned.h"

namespace vtclam {
namespace {

TEST(ScanUnsignedTest, ReadsAsTheLibraryReads) {
  const char* const texts[] = {
      "0",
      "7",
      "123&45",
      "  42",
      "\t\n\v\f\r 9)",
      "+7",
      "-5",
      "-0",
      "007",
      "4294967295",
      "4294967296",
      "18446744073709551615",
      "18446744073709551616",
      "99999999999999999999999",
      "-18446744073709551616",
      "",
      "   ",
      "abc",
      "12abc",
      "-",
      "+",
      "- 5",
      "0x10",
      ">3",
      "1.5",
  };
  for (const char* text : texts) {
    unsigned mine = 0xdeadbeef, theirs = 0xdeadbeef;
    const int got = ScanUnsigned(text, &mine);
    const int expected = std::sscanf(text, "%u", &theirs);
    EXPECT_EQ(got, expected) << '"' << text << '"';
    if (expected == 1) {
      EXPECT_EQ(mine, theirs) << '"' << text << '"';
    }
  }
}

}  // namespace
}  // namespace vtclam
