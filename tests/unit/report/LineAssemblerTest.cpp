/*
 * Feeds reports to a line assembler in pieces of many sizes and checks the lines it hands to a
 * callback, in order and without their newline. Bytes after the last newline wait as pending until
 * a later piece completes them or TakeUnfinished hands them over. The lines arrive as views, which
 * have to stay readable until the second callback of the same Write, run when the piece ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "report/LineAssembler.h"

namespace {

// Copies each line at once, because a view must not be used after its piece. The assembler belongs
// to the caller, so what is unfinished carries over to the next call and can be checked
// afterwards.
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

// The second piece ends the waiting line, brings two more and an empty one, and leaves "d"
// unfinished. An empty line is reported too, not skipped.
TEST(LineAssembler, TheEndOfALineAndSeveralShortLinesComeInOrder) {
  LineAssembler lines;
  EXPECT_EQ(Feed(lines, {"first pa", "rt\nb\nc\n\nd"}),
            (std::vector<std::string>{"first part", "b", "c", ""}));
  EXPECT_EQ(lines.Pending(), "d");
}

TEST(LineAssembler, BytesWithoutNewlineOnlyWait) {
  LineAssembler lines;
  // An empty piece neither ends a line nor disturbs what is waiting.
  EXPECT_TRUE(Feed(lines, {"abc", "def", ""}).empty());
  EXPECT_EQ(lines.Pending(), "abcdef");
  std::string last;
  EXPECT_TRUE(lines.TakeUnfinished(last));
  EXPECT_EQ(last, "abcdef");
  // Taking the unfinished bytes clears them, so a second call has nothing to give.
  EXPECT_FALSE(lines.TakeUnfinished(last));
  // What was handed over does not come back with the next bytes.
  EXPECT_EQ(Feed(lines, {"next\n"}), (std::vector<std::string>{"next"}));
}

TEST(LineAssembler, NulBytesAndCarriageReturnsStayInTheLine) {
  LineAssembler lines;
  // The length is given because the text holds NUL bytes, at the first of which a plain literal
  // would stop. The newlines at positions 4 and 6 split the 7 bytes into lines of 4 and 1.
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
  // Builds a string of one character, so each newline arrives in a piece of its own, including the
  // one that makes the empty line.
  for (char c : report) chunks.emplace_back(1, c);
  EXPECT_EQ(Feed(bytes, chunks), expected);
  EXPECT_EQ(bytes.Pending(), "tail");
}

// The views of a piece's lines, the one begun in an earlier piece among
// them, still read their lines when the piece ends, however the report was
// cut.
TEST(LineAssembler, EveryLineOfAPieceIsStillThereWhenThePieceEnds) {
  const std::string report = "/a/one - Ok\n/a/two infected with V\n\n/a/three - Ok\nlast";
  const std::vector<std::string> lines = {"/a/one - Ok", "/a/two infected with V", "",
                                          "/a/three - Ok"};
  // The first line has 11 characters, so pieces of 11, 12 and 13 cut just before its newline, just
  // after it and one character into the next line. A piece of 100 holds the whole report.
  for (std::size_t size : {1u, 2u, 5u, 11u, 12u, 13u, 30u, 100u}) {
    LineAssembler assembler;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < report.size(); at += size) {
      const std::string piece = report.substr(at, size);
      std::vector<std::string_view> views;
      std::vector<std::string> copies;
      assembler.Write(
          piece.data(), piece.size(),
          [&](std::string_view line) {
            // The copy records what the view said on arrival. Comparing the two only at the end of
            // the piece reveals a buffer that was reused or moved in between.
            views.push_back(line);
            copies.emplace_back(line);
          },
          [&] {
            for (std::size_t i = 0; i < views.size(); ++i)
              EXPECT_EQ(std::string(views[i]), copies[i]) << "pieces of " << size;
          });
      got.insert(got.end(), copies.begin(), copies.end());
    }
    EXPECT_EQ(got, lines) << "pieces of " << size;
    EXPECT_EQ(assembler.Pending(), "last") << "pieces of " << size;
  }
}

}  // namespace
