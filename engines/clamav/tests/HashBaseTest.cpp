// The engine's own table of hash signatures: what a line of a hash
// database means, what a layer's bytes match, and the pass and ignore
// lists.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HashBase.h"
#include "tests/support/Files.h"

namespace vtclam {
namespace {

// The engine level the cases are measured against: 100:250 takes it in, while 201 lies just above
// it and 1:199 ends just below.
constexpr unsigned kLevel = 200;

// GLib hands over a new lower-case hex string, which is copied and then freed here.
std::string Sum(GChecksumType type, const std::string& data) {
  gchar* hex =
      g_compute_checksum_for_data(type, reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

std::string Md5(const std::string& data) {
  return Sum(G_CHECKSUM_MD5, data);
}

std::string Upper(std::string s) {
  for (char& c : s) c = g_ascii_toupper(c);
  return s;
}

std::string Size(const std::string& data) {
  return std::to_string(data.size());
}

// Copies the names into strings, so that the tests compare text and not pointers. `passed` is
// written on each call that gives it, whether or not a pass matched.
std::vector<std::string> Found(const HashBase& base, const std::string& data,
                               bool* passed = nullptr) {
  std::vector<const char*> names;
  bool through = false;
  base.Match(data.data(), data.size(), &through, &names);
  if (passed) *passed = through;
  return {names.begin(), names.end()};
}

// One database line and what must come of it. Accepted and loaded differ: a line for another
// engine level is good syntax, yet leaves no signature behind.
struct LineCase {
  const char* what;
  std::string line;
  bool accepted;          // the line is no fault of the database
  bool loaded;            // and its signature is there
  // Follows `loaded` unless a case says otherwise; "another size" does, as its signature loads but
  // is for 21 bytes while the data has 20.
  bool matches = loaded;  // the layer's bytes
};

TEST(HashBaseTest, EachLineReadsAsLibclamavReadsIt) {
  const std::string data = "the bytes of a layer";
  const std::string md5 = Md5(data);
  const std::string size = Size(data);
  // The refused lines sit close to a limit: the short hash has 30 digits where MD5 has 32,
  // 4294967296 is one more than 32 bits can hold, and a size of * passes with level 73 but not
  // with 72 or none.
  const LineCase cases[] = {
      {"md5", md5 + ":" + size + ":Win.Test.A", true, true},
      {"upper-case hex", Upper(md5) + ":" + size + ":Win.Test.A", true, true},
      {"sha1", Sum(G_CHECKSUM_SHA1, data) + ":" + size + ":Win.Test.A", true, true},
      {"sha256", Sum(G_CHECKSUM_SHA256, data) + ":" + size + ":Win.Test.A", true, true},
      {"line end of another system", md5 + ":" + size + ":Win.Test.A\r", true, true},
      {"levels that fit", md5 + ":" + size + ":Win.Test.A:100:250", true, true},
      {"a level above ours", md5 + ":" + size + ":Win.Test.A:201", true, false},
      {"a level below ours", md5 + ":" + size + ":Win.Test.A:1:199", true, false},
      {"any size", md5 + ":*:Win.Test.A:73", true, true},
      {"any size needs level 73", md5 + ":*:Win.Test.A:72", false, false},
      {"any size without a level", md5 + ":*:Win.Test.A", false, false},
      {"another size", md5 + ":" + std::to_string(data.size() + 1) + ":Win.Test.A", true, true,
       false},
      {"comment", "# " + md5 + ":" + size + ":Win.Test.A", true, false},
      {"blank", "   ", true, false},
      {"short hash", md5.substr(2) + ":" + size + ":Win.Test.A", false, false},
      {"not hex", "zz" + md5.substr(2) + ":" + size + ":Win.Test.A", false, false},
      {"size not a number", md5 + ":12k:Win.Test.A", false, false},
      {"size beyond 4 GB", md5 + ":4294967296:Win.Test.A", false, false},
      {"no name", md5 + ":" + size + ":", false, false},
      {"two fields", md5 + ":" + size, false, false},
      {"six fields", md5 + ":" + size + ":Win.Test.A:1:250:x", false, false},
      {"level not a number", md5 + ":" + size + ":Win.Test.A:new", false, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new base for each case, so that the counts below speak of this line alone.
    HashBase base(kLevel, true);
    std::string error;
    EXPECT_EQ(base.AddText(HashFile::Signatures, "# a database\n" + c.line + "\n", &error),
              c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(error, "Malformed database (line 2)");
      continue;
    }
    EXPECT_EQ(base.Signatures(), c.loaded ? 1u : 0u);
    // Wants is asked with the size alone. It must say yes for a signature of any size, and no when
    // the one loaded signature is for another size.
    EXPECT_EQ(base.Wants(data.size()), c.matches);
    EXPECT_EQ(Found(base, data), c.matches ? std::vector<std::string>{"Win.Test.A.UNOFFICIAL"}
                                           : std::vector<std::string>{});
  }
}

// Wants is a filter by length ahead of the hashing: "abd" has a wanted size of 3, yet its hash
// fits nothing, so a yes from Wants is not a match.
TEST(HashBaseTest, OnlyTheSizesOfSignaturesAreHashed) {
  HashBase base(kLevel, true);
  std::string error;
  ASSERT_TRUE(base.AddText(HashFile::Signatures,
                           Md5("abc") + ":3:Win.Test.Three\n" + Md5("hello") + ":5:Win.Test.Five\n",
                           &error));
  EXPECT_FALSE(base.Wants(4));
  EXPECT_TRUE(base.Wants(3));
  EXPECT_TRUE(base.Wants(5));
  EXPECT_EQ(Found(base, "abc"), std::vector<std::string>{"Win.Test.Three.UNOFFICIAL"});
  EXPECT_EQ(Found(base, "abd"), std::vector<std::string>{});
  EXPECT_EQ(Found(base, "hello"), std::vector<std::string>{"Win.Test.Five.UNOFFICIAL"});
}

// Three names share one MD5 and a fourth has the SHA-256. Match gives one name for each kind of
// hash, and a later AddText does not replace an earlier name. Signatures still counts all four
// lines, so it can exceed what can be found.
TEST(HashBaseTest, EachKindOfHashFindsOnceAndTheFirstLoadedNameWins) {
  const std::string data = "twice listed";
  const std::string tail = ":" + Size(data) + ":";
  HashBase base(kLevel, true);
  std::string error;
  ASSERT_TRUE(base.AddText(HashFile::Signatures,
                           Md5(data) + tail + "Win.Test.First\n" + Md5(data) + tail +
                               "Win.Test.Again\n" + Sum(G_CHECKSUM_SHA256, data) + tail +
                               "Win.Test.Sha\n",
                           &error));
  ASSERT_TRUE(base.AddText(HashFile::Signatures, Md5(data) + tail + "Win.Test.Later\n", &error));
  EXPECT_EQ(Found(base, data),
            (std::vector<std::string>{"Win.Test.First.UNOFFICIAL", "Win.Test.Sha.UNOFFICIAL"}));
  EXPECT_EQ(base.Signatures(), 4u);
}

// The constructor's second argument decides whether names under Heuristics. can be found. Without
// it the line is still read without error, so such a database does not fail to load.
TEST(HashBaseTest, SuspectingSignaturesLoadOnlyWhenWanted) {
  const std::string data = "suspect bytes";
  const std::string text = Md5(data) + ":" + Size(data) + ":Heuristics.Test.Odd\n";
  for (bool wanted : {true, false}) {
    HashBase base(kLevel, wanted);
    std::string error;
    ASSERT_TRUE(base.AddText(HashFile::Signatures, text, &error));
    EXPECT_EQ(Found(base, data).size(), wanted ? 1u : 0u) << wanted;
  }
}

TEST(HashBaseTest, APassListLetsTheBytesThrough) {
  const std::string data = "a file that is known good";
  const std::string line = ":" + Size(data) + ":";
  HashBase base(kLevel, true);
  std::string error;
  ASSERT_TRUE(base.AddText(HashFile::Signatures, Md5(data) + line + "Win.Test.Wrong\n", &error));
  // The pass is given by SHA-1 and the signature by MD5, so a pass must hold across the kinds of
  // hash and not just against its own.
  ASSERT_TRUE(
      base.AddText(HashFile::Passes, Sum(G_CHECKSUM_SHA1, data) + line + "Known.Good\n", &error));
  bool passed = false;
  EXPECT_EQ(Found(base, data, &passed), std::vector<std::string>{});
  EXPECT_TRUE(passed);
  EXPECT_EQ(base.Signatures(), 1u) << "a pass is no signature";
  // `passed` is still true from the call before, so this also shows that bytes without a pass set
  // it back to false.
  EXPECT_EQ(Found(base, "other bytes", &passed), std::vector<std::string>{});
  EXPECT_FALSE(passed);
}

TEST(HashBaseTest, IgnoreListsTakeSignaturesOutByName) {
  const std::string data = "ignored or not";
  const std::string tail = ":" + Size(data) + ":";
  // Kept without its newline, because the MD5 in an ignore entry is taken over the signature
  // line's text alone.
  const std::string line = Md5(data) + tail + "Win.Test.Noisy";
  struct Case {
    const char* what;
    std::string ignores;
    bool loaded;
  };
  const Case cases[] = {
      {"by name", "Win.Test.Noisy\n", false},
      {"by name and the line's MD5", "Win.Test.Noisy:" + Md5(line) + "\n", false},
      {"by name and another line's MD5", "Win.Test.Noisy:" + Md5(line + "x") + "\n", true},
      {"the old three-field form", "daily.hdb:12:Win.Test.Noisy\n", false},
      {"another name", "Win.Test.Quiet\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HashBase base(kLevel, true);
    std::string error;
    // The ignores go in ahead of the signatures they name; the cases cover this order and no
    // other.
    ASSERT_TRUE(base.AddText(HashFile::Ignores, c.ignores, &error));
    ASSERT_TRUE(base.AddText(HashFile::Signatures, line + "\n", &error));
    EXPECT_EQ(Found(base, data).size(), c.loaded ? 1u : 0u);
  }
  HashBase base(kLevel, true);
  std::string error;
  // One, two and three fields are known forms of an ignore entry; four are a fault.
  EXPECT_FALSE(base.AddText(HashFile::Ignores, "a:b:c:d\n", &error));
}

// A large database is read in pieces at once: every piece's signatures
// are found, and a bad line is told by its number in the whole file.
TEST(HashBaseTest, ALargeDatabaseReadsInPiecesLikeOne) {
  std::string text;
  std::vector<std::string> samples;
  constexpr int kLines = 200000;
  for (int i = 0; i < kLines; ++i) {
    const std::string data = "sample " + std::to_string(i);
    // Takes every 25000th line, 0 to 175000, which gives eight samples spread over the whole text.
    if (i % 25000 == 0) samples.push_back(data);
    text += Md5(data) + ":" + Size(data) + ":Win.Test.S" + std::to_string(i) + "\n";
  }
  // Most lines have 52 or 53 bytes, so the text comes to some 10.5 million bytes against the
  // 8388608 asked for. Fewer lines or shorter names could drop it below that.
  ASSERT_GT(text.size(), 8u << 20) << "the text must make several pieces";
  HashBase base(kLevel, true);
  std::string error;
  ASSERT_TRUE(base.AddText(HashFile::Signatures, text, &error, 4)) << error;
  EXPECT_EQ(base.Signatures(), static_cast<std::size_t>(kLines));
  for (const std::string& data : samples) {
    // Drops the seven characters of "sample " to get back the number used in the name.
    const std::string number = data.substr(7);
    EXPECT_EQ(Found(base, data), std::vector<std::string>{"Win.Test.S" + number + ".UNOFFICIAL"});
  }
  const std::string bad = text + "not a signature\n";
  HashBase broken(kLevel, true);
  EXPECT_FALSE(broken.AddText(HashFile::Signatures, bad, &error, 4));
  EXPECT_EQ(error, "Malformed database (line " + std::to_string(kLines + 1) + ")");
}

TEST(HashBaseTest, LoadTakesTheIgnoreListsFirstAndNamesABadFile) {
  testsupport::TempDir dir;
  const std::string data = "loaded from files";
  const std::string tail = ":" + Size(data) + ":";
  ASSERT_TRUE(testsupport::WriteFile(dir / "a.hdb", Md5(data) + tail + "Win.Test.A\n"));
  ASSERT_TRUE(testsupport::WriteFile(dir / "b.HSU", Md5(data) + tail + "PUA.Win.Tool.B\n"));
  ASSERT_TRUE(testsupport::WriteFile(dir / "z.ign2", "Win.Test.A\n"));
  ASSERT_TRUE(testsupport::WriteFile(dir / "bad.hsb", "nonsense\n"));
  HashBase base(kLevel, true);
  std::string badFile, error;
  // The ignore list stands last in the call and still takes out Win.Test.A. No own.ndb was
  // written, so Load must pass over a file of no hash kind without failing, unlike the missing
  // .hdb below.
  ASSERT_TRUE(
      base.Load({dir / "a.hdb", dir / "b.HSU", dir / "own.ndb", dir / "z.ign2"}, &badFile, &error))
      << error;
  EXPECT_EQ(Found(base, data), std::vector<std::string>{"PUA.Win.Tool.B.UNOFFICIAL"});
  HashBase broken(kLevel, true);
  EXPECT_FALSE(broken.Load({dir / "a.hdb", dir / "bad.hsb"}, &badFile, &error));
  EXPECT_EQ(badFile, dir / "bad.hsb");
  EXPECT_EQ(error, "Malformed database (line 1)");
  EXPECT_FALSE(broken.Load({dir / "missing.hdb"}, &badFile, &error));
  EXPECT_EQ(badFile, dir / "missing.hdb");
}

// The extension counts in either case, and a name that is nothing but an extension, with or
// without its dot, has no kind.
TEST(HashBaseTest, FileKindsByExtension) {
  EXPECT_EQ(HashFileKind("/b/x.hdb"), HashFile::Signatures);
  EXPECT_EQ(HashFileKind("/b/x.HSB"), HashFile::Signatures);
  EXPECT_EQ(HashFileKind("x.hdu"), HashFile::Signatures);
  EXPECT_EQ(HashFileKind("x.hsu"), HashFile::Signatures);
  EXPECT_EQ(HashFileKind("x.fp"), HashFile::Passes);
  EXPECT_EQ(HashFileKind("x.sfp"), HashFile::Passes);
  EXPECT_EQ(HashFileKind("x.ign"), HashFile::Ignores);
  EXPECT_EQ(HashFileKind("x.ign2"), HashFile::Ignores);
  for (const char* other : {"main.cvd", "daily.cld", "x.mdb", "x.ndb", "x.ldb", ".hdb", "hdb"})
    EXPECT_EQ(HashFileKind(other), HashFile::None) << other;
}

}  // namespace
}  // namespace vtclam
