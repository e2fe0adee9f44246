// The layer tree: libclamav's callbacks in the order it makes them, and
// the lines that come of them.
#include <gtest/gtest.h>

#include <string>

#include "core/LayerTree.h"

namespace vtclam {
namespace {

std::string Lines(const LayerTree& tree) {
  std::string out;
  tree.Render(out);
  return out;
}

// The order of calls for one object: Begin, then Inspect and Post for each layer, then End. The
// first number ties the calls of a layer together; the outermost has 3 in these tests.
TEST(LayerTreeTest, PlainCleanFile) {
  LayerTree t;
  t.Begin("/t/a.txt", '?');
  t.Inspect(3, "CL_TYPE_TEXT_ASCII", "a.txt", 0, false, false, nullptr);
  t.Post(3, false, nullptr);
  t.End(nullptr, nullptr, nullptr);
  EXPECT_EQ(Lines(t), "/t/a.txt - Ok\n");
  EXPECT_FALSE(t.AnyFinding());
  EXPECT_EQ(t.Objects(), 1);
}

TEST(LayerTreeTest, MembersAtTheirDepthWithTheChain) {
  LayerTree t;
  t.Begin("/t/l2.zip", '?');
  t.Inspect(3, "CL_TYPE_ZIP", "l2.zip", 0, false, false, nullptr);
  t.Inspect(4, "CL_TYPE_ZIP", "l1.zip", 1, false, false, nullptr);
  t.Inspect(5, "CL_TYPE_MSEXE", "./bin/x.exe", 2, false, false, nullptr);
  t.Found(5, "Win.Test.X-1");
  t.Post(5, true, "Win.Test.X-1");
  // The result keeps naming the finding after the member that had it, here for l1.zip and then for
  // readme.txt. Only the layer given to Found may show it, or the clean readme.txt would read as
  // infected.
  t.Post(4, true, "Win.Test.X-1");
  t.Inspect(4, "CL_TYPE_TEXT_ASCII", "readme.txt", 1, false, false, nullptr);
  t.Post(4, true, "Win.Test.X-1");
  t.Post(3, true, "Win.Test.X-1");
  t.End(nullptr, nullptr, "Win.Test.X-1");
  EXPECT_EQ(Lines(t),
            "/t/l2.zip - archive ZIP\n"
            ">/t/l2.zip/l1.zip - archive ZIP\n"
            ">>/t/l2.zip/l1.zip/bin/x.exe infected with Win.Test.X-1\n"
            ">/t/l2.zip/readme.txt - Ok\n");
  EXPECT_TRUE(t.AnyFinding());
  // The finding is a member's, so the object itself has none of its own although AnyFinding is
  // true.
  EXPECT_TRUE(t.OwnFindings().empty());
  EXPECT_EQ(t.Class(), ContainerClass::Archive);
}

// The nameless tar joins the gzip above it, so clam.exe is inspected at depth 2 but shown with a
// single >. No layer gets its Post here, so End must cope with layers still open.
TEST(LayerTreeTest, TarInsideGzipIsOneLevel) {
  LayerTree t;
  t.Begin("/t/x.tar.gz", '?');
  t.Inspect(3, "CL_TYPE_GZ", "x.tar.gz", 0, false, false, nullptr);
  t.Inspect(4, "CL_TYPE_POSIX_TAR", nullptr, 1, false, false, nullptr);
  t.Inspect(5, "CL_TYPE_MSEXE", "clam.exe", 2, false, false, nullptr);
  t.Found(5, "clam.exe.UNOFFICIAL");
  t.End(nullptr, nullptr, "clam.exe.UNOFFICIAL");
  EXPECT_EQ(Lines(t),
            "/t/x.tar.gz - archive TAR.GZ\n"
            ">/t/x.tar.gz/clam.exe infected with clam.exe.UNOFFICIAL\n");
  EXPECT_EQ(t.Class(), ContainerClass::Archive);
}

// The inner layer has no name, so it takes the outer one without its ending: clam.exe.bz2 gives
// clam.exe. The class is Container here, where a tar in gzip counts as Archive.
TEST(LayerTreeTest, SingleFileCompressorNamesItsMember) {
  LayerTree t;
  t.Begin("/t/clam.exe.bz2", '?');
  t.Inspect(3, "CL_TYPE_BZ", "clam.exe.bz2", 0, false, false, nullptr);
  t.Inspect(4, "CL_TYPE_MSEXE", nullptr, 1, false, false, nullptr);
  t.Found(4, "clam.exe.UNOFFICIAL");
  t.End(nullptr, nullptr, "clam.exe.UNOFFICIAL");
  EXPECT_EQ(Lines(t),
            "/t/clam.exe.bz2 - archive BZIP2\n"
            ">/t/clam.exe.bz2/clam.exe infected with clam.exe.UNOFFICIAL\n");
  EXPECT_EQ(t.Class(), ContainerClass::Container);
}

// A stream of a document, an unpacked program, a normalised page or a part
// libclamav named itself are nothing a user could find: the finding is
// the named layer's above them.
TEST(LayerTreeTest, LayersWithoutANameCountForTheirNamedAncestor) {
  LayerTree t;
  t.Begin("/t/doc.pdf", '?');
  t.Inspect(3, "CL_TYPE_PDF", "doc.pdf", 0, false, false, nullptr);
  t.Inspect(4, "CL_TYPE_TEXT_ASCII", nullptr, 1, false, false, nullptr);
  t.Post(4, false, nullptr);
  // This layer does have a name, but the first flag marks it as one that does not count.
  t.Inspect(4, "CL_TYPE_HTML", "page", 1, true, false, nullptr);
  t.Post(4, false, nullptr);
  t.Inspect(4, "CL_TYPE_MSEXE", "clamav-0123456789abcdef0123456789abcdef.tmp", 1, false, false,
            nullptr);
  t.Found(4, "clam.exe.UNOFFICIAL");
  t.End(nullptr, nullptr, "clam.exe.UNOFFICIAL");
  EXPECT_EQ(Lines(t), "/t/doc.pdf infected with clam.exe.UNOFFICIAL\n");
  // Having moved up to the object itself, the finding is now among its own, unlike one in a named
  // member.
  EXPECT_EQ(t.OwnFindings(), std::vector<Kind>{Kind::Infected});
  EXPECT_EQ(t.Class(), ContainerClass::None);
}

// Alerts that libclamav keeps for the end of the object show first in the
// result of the layer they were raised in.
TEST(LayerTreeTest, KeptAlertsBelongToTheLayerThatRaisedThem) {
  LayerTree t;
  t.Begin("/t/l3.zip", '?');
  t.Inspect(3, "CL_TYPE_ZIP", "l3.zip", 0, false, false, nullptr);
  t.Inspect(4, "CL_TYPE_ZIP", "l2.zip", 1, false, false, nullptr);
  // The alert is new at this Post, so it is laid to l2.zip, whose line becomes the nesting limit
  // in place of "archive ZIP". The same name in the later results says nothing about a.txt or
  // l3.zip.
  t.Post(4, true, "Heuristics.Limits.Exceeded.MaxRecursion");
  t.Inspect(4, "CL_TYPE_TEXT_ASCII", "a.txt", 1, false, false, nullptr);
  t.Post(4, true, "Heuristics.Limits.Exceeded.MaxRecursion");
  t.Post(3, true, "Heuristics.Limits.Exceeded.MaxRecursion");
  t.Found(3, "Heuristics.Limits.Exceeded.MaxRecursion");
  t.End(nullptr, nullptr, "Heuristics.Limits.Exceeded.MaxRecursion");
  EXPECT_EQ(Lines(t),
            "/t/l3.zip - archive ZIP\n"
            ">/t/l3.zip/l2.zip - nesting limit!\n"
            ">/t/l3.zip/a.txt - Ok\n");
  // A limit that was reached is told in the report but is no finding.
  EXPECT_FALSE(t.AnyFinding());
}

TEST(LayerTreeTest, EncryptedArchiveAndPassedOverMembers) {
  const Meaning tooBig{Kind::TooBig, "not enough memory to extract!"};
  LayerTree t;
  t.Begin("/t/e.zip", '?');
  t.Inspect(3, "CL_TYPE_ZIP", "e.zip", 0, false, false, nullptr);
  // Members passed over get no Post, so number 4 is taken again at once. With a meaning, big.bin
  // gets a line with its text; without one, notes.txt gets no line at all.
  t.Inspect(4, "CL_TYPE_BINARY_DATA", "big.bin", 1, false, true, &tooBig);
  t.Inspect(4, "CL_TYPE_TEXT_ASCII", "notes.txt", 1, false, true, nullptr);
  t.Inspect(4, "CL_TYPE_TEXT_ASCII", "a.exe", 1, false, false, nullptr);
  t.Post(4, false, nullptr);
  // The alert comes with the outer layer's own result, so e.zip gets a second line after its
  // members.
  t.Post(3, true, "Heuristics.Encrypted.Zip");
  t.End(nullptr, nullptr, "Heuristics.Encrypted.Zip");
  EXPECT_EQ(Lines(t),
            "/t/e.zip - archive ZIP\n"
            ">/t/e.zip/big.bin - not enough memory to extract!\n"
            ">/t/e.zip/a.exe - Ok\n"
            "/t/e.zip - cannot open file with error: the content is encrypted\n");
  // The two are e.zip and a.exe; members passed over are not counted, even when they have a line.
  EXPECT_EQ(t.Objects(), 2);
}

// End comes without any Inspect, as when a scan fails before its first layer, and the object must
// still get its line.
TEST(LayerTreeTest, AFailedScanIsTold) {
  LayerTree t;
  t.Begin("/t/x", '?');
  t.End("read error!", "", nullptr);
  EXPECT_EQ(Lines(t), "/t/x - read error!\n");
  EXPECT_TRUE(t.Failed());
}

// Leading / and ./ go in any mix, so //./x gives x, while a ./ further inside stays.
TEST(LayerTreeTest, MemberNamesLoseTheirLeadingSlashesOnly) {
  EXPECT_EQ(LayerTree::MemberName("./a/b"), "a/b");
  EXPECT_EQ(LayerTree::MemberName("//./x"), "x");
  EXPECT_EQ(LayerTree::MemberName("a/./b"), "a/./b");
}

}  // namespace
}  // namespace vtclam
