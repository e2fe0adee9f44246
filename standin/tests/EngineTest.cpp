// The parts of the stand-ins that need no process: bases, matching,
// curing, format recognition, mail, the command line and the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Record.h"
#include "engine/Matcher.h"
#include "engine/Phrases.h"
#include "engine/Signatures.h"
#include "scanner/CommandLine.h"
#include "scanner/Formats.h"
#include "scanner/Mail.h"
#include "tests/TestSupport.h"

namespace standin::test {
namespace {

// Goes through a real file because LoadBaseFile takes a path. The signatures are returned by
// value, and complaints about single lines go to warnings without failing the load.
std::vector<Signature> Parse(const std::string& text, std::vector<std::string>* warnings) {
  TempDir dir;
  WriteFile(dir / "b.vdb", text);
  std::vector<Signature> sigs;
  EXPECT_TRUE(LoadBaseFile(dir / "b.vdb", &sigs, warnings));
  return sigs;
}

TEST(Bases, GoodLinesLoadAndBadOnesAreNamed) {
  std::vector<std::string> warnings;
  const auto sigs = Parse(
      "#!vdb version=7\n"
      "  # an indented comment\n"
      "\n"
      "Good.One infected 41424344 curable\n"
      "Good.Two hacktool 4142434445 incurable\n"
      "Short infected 414243 curable\n"
      "Odd infected 41424 curable\n"
      "Bad.Hex infected 4142434g curable\n"
      "Bad.Category virus 41424344 curable\n"
      "Bad.Cure infected 41424344 maybe\n"
      "Too few fields\n"
      "Too many infected 41424344 curable extra\n"
      "Sneaky.Ok infected 41424344 curable\n"
      "archived infected 41424344 curable\n",
      &warnings);
  ASSERT_EQ(sigs.size(), 2u);
  EXPECT_EQ(sigs[0].name, "Good.One");
  EXPECT_EQ(sigs[0].pattern, "ABCD");
  EXPECT_TRUE(sigs[0].curable);
  EXPECT_EQ(sigs[1].category, Category::Hacktool);
  EXPECT_FALSE(sigs[1].curable);
  ASSERT_EQ(warnings.size(), 9u);
  EXPECT_NE(warnings[0].find(":6: "), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[7].find("report phrase \"Ok\""), std::string::npos) << warnings[7];
  EXPECT_NE(warnings[8].find("report phrase \"archive\""), std::string::npos) << warnings[8];
}

TEST(Bases, VersionHeaderAndTheDemoBases) {
  TempDir dir;
  WriteFile(dir / "v.vdb", "#!vdb version=12\n");
  WriteFile(dir / "n.vdb", "# none\n");
  EXPECT_EQ(BaseFileVersion(dir / "v.vdb"), 12);
  // A base without the version header reports -1, which keeps it apart from every version number a
  // header would normally carry.
  EXPECT_EQ(BaseFileVersion(dir / "n.vdb"), -1);
  // One signature of every category in the demo bases, none of them a
  // prefix of another.
  std::vector<bool> seen(std::size(kCategoryWords), false);
  for (const Signature& a : DemoSignatures()) {
    seen[static_cast<std::size_t>(a.category)] = true;
    for (const Signature& b : DemoSignatures()) {
      if (&a != &b) {
        // The test is wider than a prefix check: a pattern may not occur anywhere inside another,
        // or a sample of the longer one would also report the shorter.
        EXPECT_EQ(b.pattern.find(a.pattern), std::string::npos) << a.name;
      }
    }
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << kCategoryWords[i];
}

// Imitates a reader that tries kAllPhrases in order and takes the first one found anywhere in the
// line. It fails if an earlier phrase is contained in a category's phrase, so the order of the
// list matters as well as its content. The cast relies on kCategoryWords having its entries in the
// order of the enumerators.
TEST(CategoryPhrases, EachIsTheFirstPhraseOfItsOwnLine) {
  for (std::size_t i = 0; i < std::size(kCategoryWords); ++i) {
    const char* phrase = CategoryPhrase(static_cast<Category>(i));
    const std::string line = std::string("/win/x ") + phrase + " Vt.Test.Name";
    std::string first;
    for (const char* p : kAllPhrases) {
      if (line.find(p) != std::string::npos) {
        first = p;
        break;
      }
    }
    EXPECT_EQ(first, phrase);
  }
}

struct MatchCase {
  const char* what;
  // May hold zero bytes, so cases with binary data are built with an explicit length.
  std::string data;
  // Names in the order in which Found must give them, not as a set.
  std::vector<std::string> found;
};

TEST(Matcher, FindsPatternsWhateverTheChunkSize) {
  std::vector<Signature> sigs(3);
  sigs[0].name = "A";
  sigs[0].pattern = "needle";
  sigs[1].name = "B";
  // The length is needed: without it the string would end at the leading zero byte and the pattern
  // would be empty.
  sigs[1].pattern = std::string("\0\x01\x02\x03", 4);
  sigs[2].name = "C";
  sigs[2].pattern = "need";  // shares its head with A
  const std::vector<MatchCase> cases = {
      {"nothing", "hay hay hay", {}},
      {"empty", "", {}},
      {"one byte", "n", {}},
      {"at the start", "needle and more", {"A", "C"}},
      {"at the end", "more and needle", {"A", "C"}},
      {"only the short one", "neednt", {"C"}},
      {"binary", std::string("xx\0\x01\x02\x03yy", 8), {"B"}},
      {"order of first occurrence", std::string("\0\x01\x02\x03 needle", 11), {"B", "A", "C"}},
      {"twice counts once", "needle needle", {"A", "C"}},
      {"almost", "needl", {"C"}},
      {"across a big gap", std::string(300000, 'z') + "needle", {"A", "C"}},
  };
  for (const MatchCase& c : cases) {
    // Chunks of 1 and 3 split every pattern across calls: "needle" arrives as "nee" and "dle". The
    // last size delivers everything in one call, and its + 1 keeps the step above zero for the
    // empty case.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, c.data.size() + 1}) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(chunk));
      Matcher m(sigs);
      m.Reset();
      // For empty data the loop does not run, so that case checks Reset followed directly by
      // Finish.
      for (std::size_t at = 0; at < c.data.size(); at += chunk) {
        m.Feed(c.data.data() + at, std::min(chunk, c.data.size() - at));
      }
      m.Finish();
      std::vector<std::string> names;
      for (std::size_t i : m.Found()) names.push_back(sigs[i].name);
      EXPECT_EQ(names, c.found);
    }
  }
}

// The "ab" before the second Reset must not join the "cd" after it into "abcd". "wxyz" is really
// in the data, but its flag is false. The last round shows that the same matcher still finds
// "abcd" after a reset.
TEST(Matcher, ResetForgetsTheLastObjectAndUnusedSignaturesAreSkipped) {
  std::vector<Signature> sigs(2);
  sigs[0].pattern = "abcd";
  sigs[1].pattern = "wxyz";
  Matcher m(sigs, {true, false});
  m.Reset();
  m.Feed("ab", 2);
  m.Reset();
  m.Feed("cd wxyz", 7);
  m.Finish();
  EXPECT_TRUE(m.Found().empty());
  m.Reset();
  m.Feed("abcd", 4);
  m.Finish();
  EXPECT_EQ(m.Found(), std::vector<std::size_t>{0});
}

// The expected results need more than one pass: in "aabb" the middle "ab" goes first, and the
// outer letters then form another. The lambda works on a copy because RemovePatterns edits the
// bytes in place.
TEST(RemovePatterns, RemovesUntilNoneIsLeft) {
  Signature s;
  s.pattern = "ab";
  const std::vector<const Signature*> sigs = {&s};
  auto cure = [&](const std::string& in) {
    std::vector<unsigned char> data(in.begin(), in.end());
    RemovePatterns(&data, sigs);
    return std::string(data.begin(), data.end());
  };
  EXPECT_EQ(cure("xabyabz"), "xyz");
  EXPECT_EQ(cure("aabb"), "");  // the removal joins a new "ab"
  EXPECT_EQ(cure("none"), "none");
}

TEST(Formats, SniffRecognisesKinds) {
  struct Case {
    std::string head;
    bool archive, compressed, mail, infectable;
  };
  // A tar header is a 512-byte block with its magic "ustar" at offset 257, so the head must reach
  // that far to be recognised.
  std::string tar(512, '\0');
  tar.replace(257, 5, "ustar");
  // The near misses matter most: "BZh" followed by prose is not bzip2, and a MIME-Version line
  // after the blank line is body text, not a header. Some literals are split after a hex escape,
  // because a following "7" or "E" would be read as another hex digit. The xz head ends in a zero
  // byte and so carries its length.
  const std::vector<Case> cases = {
      {"PK\x03\x04rest", true, false, false, true},
      {tar, true, false, false, true},
      {"!<arch>\ndebian", true, false, false, true},
      {"\x1f\x8b\x08", false, true, false, true},
      {"BZh91AY&SY...", false, true, false, true},
      {"BZh is just text", false, false, false, false},
      {std::string("\xfd"
                   "7zXZ\0",
                   6),
       false, true, false, true},
      {"From someone Mon Jan 1\n", false, false, true, true},
      {"Subject: x\nMIME-Version: 1.0\n\nbody", false, false, true, true},
      {"Subject: x\n\nMIME-Version: 1.0 only in the body", false, false, false, false},
      {"\x7f"
       "ELF\x02",
       false, false, false, true},
      {"MZ\x90", false, false, false, true},
      {"#!/bin/sh\n", false, false, false, true},
      {"%PDF-1.4", false, false, false, true},
      {"<!-- x --><HTML>", false, false, false, true},
      {"just some notes", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const Sniffed s = Sniff(reinterpret_cast<const unsigned char*>(c.head.data()), c.head.size());
    EXPECT_EQ(s.archive, c.archive);
    EXPECT_EQ(s.compressed, c.compressed);
    EXPECT_EQ(s.mail, c.mail);
    EXPECT_EQ(s.infectable, c.infectable);
  }
}

// Three leaves come out of the nested structure, while the multipart containers, the preamble and
// the epilogue yield nothing. The attachment keeps only the last component of its name, so
// "../../etc/passwd" cannot lead out of a directory. It uses up no number either: the forwarded
// message after it is "part2".
TEST(Mail, PartsAreDecodedAndNamedSafely) {
  const std::string mail =
      "From: a@example.org\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed;\r\n"
      "  boundary=\"outer\"\r\n"
      "\r\n"
      "preamble\r\n"
      "--outer\r\n"
      "Content-Type: text/plain\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n"
      "caf=C3=A9 soft=\r\n"
      "break\r\n"
      "--outer\r\n"
      "Content-Type: multipart/alternative; boundary=inner\r\n"
      "\r\n"
      "--inner\r\n"
      "Content-Type: application/octet-stream; name=\"../../etc/passwd\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "aGVs\r\n"
      "bG8=\r\n"
      "--inner--\r\n"
      "--outer\r\n"
      "Content-Type: message/rfc822\r\n"
      "\r\n"
      "Subject: inner mail\r\n"
      "\r\n"
      "forwarded\r\n"
      "--outer--\r\n"
      "epilogue\r\n";
  const std::vector<MailPart> parts = SplitMail(mail);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "part1");
  // "=C3=A9" becomes two bytes and the "=" at the line end joins "soft" and "break". The line
  // break before the boundary is not part of the data.
  EXPECT_EQ(std::string(parts[0].data.begin(), parts[0].data.end()), "caf\xc3\xa9 softbreak");
  EXPECT_EQ(parts[1].name, "passwd");
  EXPECT_EQ(std::string(parts[1].data.begin(), parts[1].data.end()), "hello");
  EXPECT_EQ(parts[2].name, "part2");
  EXPECT_EQ(std::string(parts[2].data.begin(), parts[2].data.end()), "forwarded");
}

// A line starting with "From " opens a new message. The prefix "msgN/" keeps names apart, since
// part numbers start again at 1 in each message. Without a boundary the body keeps its final
// newline.
TEST(Mail, AMailboxSplitsIntoMessages) {
  const std::vector<MailPart> parts =
      SplitMail("From a Mon\nSubject: 1\n\none\nFrom b Tue\nSubject: 2\n\ntwo\n");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "msg1/part1");
  EXPECT_EQ(std::string(parts[0].data.begin(), parts[0].data.end()), "one\n");
  EXPECT_EQ(parts[1].name, "msg2/part1");
}

// Exactly three arguments in a fixed order are accepted, with case and the "+" significant and the
// list name not empty. A blank inside the configuration path is kept. For the refused forms the
// other expected values are not looked at.
TEST(CommandLineTest, TheProgramsFormOnly) {
  struct Case {
    std::vector<const char*> args;
    bool valid, cure;
    const char* list;
    const char* conf;
  };
  const std::vector<Case> cases = {
      {{"-fl", "-@+/tmp/l", "-ini=/tmp/c"}, true, false, "/tmp/l", "/tmp/c"},
      {{"-cu", "-@+l", "-ini=c d"}, true, true, "l", "c d"},
      {{"-fl", "-@+/tmp/l"}, false, false, "", ""},
      {{"-FL", "-@+l", "-ini=c"}, false, false, "", ""},
      {{"-fl", "-@/tmp/l", "-ini=c"}, false, false, "", ""},
      {{"-fl", "-@+", "-ini=c"}, false, false, "", ""},
      {{"-fl", "-@+l", "-ini"}, false, false, "", ""},
      {{"-fl", "-ini=c", "-@+l"}, false, false, "", ""},
      {{"-fl", "-@+l", "-ini=c", "-x"}, false, false, "", ""},
  };
  for (const Case& c : cases) {
    // Laid out as main receives it: the program name first and a null pointer last, which the
    // count passed below leaves out.
    std::vector<char*> argv = {const_cast<char*>("vantor")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    CommandLine line;
    const bool valid = ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), &line);
    EXPECT_EQ(valid, c.valid) << c.args.size();
    if (!valid) continue;
    EXPECT_EQ(line.cure, c.cure);
    EXPECT_EQ(line.listFile, c.list);
    EXPECT_EQ(line.configFile, c.conf);
  }
}

TEST(Records, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1, so the zero byte is not covered. The int counter can reach 256 and end the loop,
  // which a char could not.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // Field "a" contains the separators themselves: tab, newline, "=" and backslash. Field "c" holds
  // a backslash followed by "n", which must not come back as a newline, and an "=" that must not
  // be taken for the one after the key.
  const Fields fields = {{"a", all}, {"b", ""}, {"c", "x=y\\n"}};
  std::string line;
  for (const auto& [k, v] : fields) line += (line.empty() ? "" : "\t") + k + "=" + EscapeField(v);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(ParseRecord(line), fields);
}

}  // namespace
}  // namespace standin::test
