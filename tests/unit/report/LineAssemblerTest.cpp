#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/LineAssembler.h"

namespace {

std::vector<std::string> Feed(LineAssembler& lines, const std::vector<std::string>& chunks) {
  std::vector<std::string> out;
  for (const std::string& chunk : chunks)
    lines.Write(chunk.data(), chunk.size(), [&](std::string_view line) { out.emplace_back(line); });
  return out;
}

TEST(LineAssembler, ALineSplitOverReadsComesOnceWhole) {
  LineAssembler lines;
  EXPECT_EQ(Feed(lines, {"/data/a - O", "k\n"}), (std::vector<std::string>{"/data/a - Ok"}));
  EXPECT_EQ(lines.Pending(), "");
}

TEST(LineAssembler, TheEndOfALineAndSeveralShortLinesComeInOrder) {
  LineAssembler lines;
  EXPECT_EQ(Feed(lines, {"first pa", "rt\nb\nc\n\nd"}),
            (std::vector<std::string>{"first part", "b", "c", ""}));
  EXPECT_EQ(lines.Pending(), "d");
}

TEST(LineAssembler, BytesWithoutNewlineOnlyWait) {
  LineAssembler lines;
  EXPECT_TRUE(Feed(lines, {"abc", "def", ""}).empty());
  EXPECT_EQ(lines.Pending(), "abcdef");
  std::string last;
  EXPECT_TRUE(lines.TakeUnfinished(last));
  EXPECT_EQ(last, "abcdef");
  EXPECT_FALSE(lines.TakeUnfinished(last));
  // What was handed over does not come back with the next bytes.
  EXPECT_EQ(Feed(lines, {"next\n"}), (std::vector<std::string>{"next"}));
}

TEST(LineAssembler, NulBytesAndCarriageReturnsStayInTheLine) {
  LineAssembler lines;
  const std::string chunk("a\0b\r\n\0\n", 7);
  const auto got = Feed(lines, {chunk});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string("a\0b\r", 4));
  EXPECT_EQ(got[1], std::string("\0", 1));
}

TEST(LineAssembler, ByteByByteGivesTheSameLines) {
  const std::string report = "x - Ok\n>y infected with V\n\nlast - Ok\ntail";
  LineAssembler whole, bytes;
  const auto expected = Feed(whole, {report});
  std::vector<std::string> chunks;
  for (char c : report) chunks.emplace_back(1, c);
  EXPECT_EQ(Feed(bytes, chunks), expected);
  EXPECT_EQ(bytes.Pending(), "tail");
}

}  // namespace
