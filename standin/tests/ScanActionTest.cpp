// What the scanner does about its findings: the action keys (Report, Cure,
// Delete), the cure run, and what curing leaves in the file.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ScanFixture.h"

namespace standin::test {
namespace {

using Lines = std::vector<std::string>;

enum class State { Unchanged, Cured, Deleted };

// These two must match the texts that CarrierLine writes into the description, or ExpectState
// compares with the wrong contents.
const char kHead[] = "head ";
const char kTail[] = " tail\n";

// Gives a tree description for f.txt with the signature's pattern between two plain texts. For
// Vt.Test.Plain it reads: file f.txt "head " sig:Vt.Test.Plain " tail\n". The \n stays as
// backslash and n here, for the tree builder to turn into a newline.
std::string CarrierLine(const std::string& signature) {
  return std::string("file f.txt \"") + "head \" sig:" + signature + " \" tail\\n\"\n";
}

class ActionTest : public ScanTest {
 protected:
  // Compares the whole file byte by byte, so a cure that cuts too much or too little fails. A
  // cured file is the two texts joined, which leaves two blanks between head and tail.
  void ExpectState(State state, const std::string& signature) {
    const std::string file = R("f.txt");
    switch (state) {
      case State::Unchanged:
        EXPECT_EQ(ReadFile(file), kHead + DemoSignature(signature).pattern + kTail);
        break;
      case State::Cured:
        EXPECT_EQ(ReadFile(file), std::string(kHead) + kTail);
        break;
      case State::Deleted:
        EXPECT_FALSE(Exists(file));
        break;
    }
  }
};

TEST_F(ActionTest, ActionWordsOnAPlainFile) {
  struct Case {
    const char* what;
    const char* signature;
    Keys keys;
    const char* mode;
    Lines outcome;  // the lines after the detection line
    State state;
  };
  // In the -fl mode the action comes from InfectedFiles, and IncurableFiles takes over after a
  // cure has failed. In the -cu mode the scanner cures whatever InfectedFiles says, while
  // IncurableFiles still applies. An unknown action word counts as a plain report.
  const Case cases[] = {
      {"report only", "Vt.Test.Plain", {}, "-fl", {}, State::Unchanged},
      {"cure",
       "Vt.Test.Plain",
       {{"InfectedFiles", "Cure"}},
       "-fl",
       {"{R}/f.txt - cured!"},
       State::Cured},
      {"cure an incurable one",
       "Vt.Test.Stubborn",
       {{"InfectedFiles", "Cure"}},
       "-fl",
       {"{R}/f.txt - incurable"},
       State::Unchanged},
      {"incurable, then delete",
       "Vt.Test.Stubborn",
       {{"InfectedFiles", "Cure"}, {"IncurableFiles", "Delete"}},
       "-fl",
       {"{R}/f.txt - incurable", "{R}/f.txt - deleted!"},
       State::Deleted},
      {"delete",
       "Vt.Test.Plain",
       {{"InfectedFiles", "Delete"}},
       "-fl",
       {"{R}/f.txt - deleted!"},
       State::Deleted},
      {"an unknown word reports",
       "Vt.Test.Plain",
       {{"InfectedFiles", "Rename"}},
       "-fl",
       {},
       State::Unchanged},
      {"cure run", "Vt.Test.Plain", {}, "-cu", {"{R}/f.txt - cured!"}, State::Cured},
      {"cure run, incurable",
       "Vt.Test.Stubborn",
       {},
       "-cu",
       {"{R}/f.txt - incurable"},
       State::Unchanged},
      {"the cure run cures even where the action deletes",
       "Vt.Test.Plain",
       {{"InfectedFiles", "Delete"}},
       "-cu",
       {"{R}/f.txt - cured!"},
       State::Cured},
      {"cure run, incurable, then delete",
       "Vt.Test.Stubborn",
       {{"IncurableFiles", "Delete"}},
       "-cu",
       {"{R}/f.txt - incurable", "{R}/f.txt - deleted!"},
       State::Deleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is written anew for each case, because the case before may have cured or deleted
    // it.
    Tree(CarrierLine(c.signature));
    const std::string phrase = CategoryPhrase(DemoSignature(c.signature).category);
    Lines expected = {"{R}/f.txt " + phrase + " " + c.signature};
    expected.insert(expected.end(), c.outcome.begin(), c.outcome.end());
    const RunResult result = Scan({"{R}/f.txt"}, c.keys, c.mode);
    EXPECT_EQ(Objects(result), expected);
    // The status is 1 in each case, even after a cure or a deletion: it tells that something was
    // found, not that something is left.
    EXPECT_EQ(result.status, 1);
    ExpectState(c.state, c.signature);
  }
}

TEST_F(ActionTest, EachCategoryFollowsItsOwnKey) {
  struct Case {
    const char* signature;
    const char* key;
  };
  const Case cases[] = {
      {"Vt.Test.Plain", "InfectedFiles"},   {"Vt.Test.Variant", "InfectedFiles"},
      {"Vt.Test.Heur", "SuspiciousFiles"},  {"Vt.Test.Banner", "ActionAdware"},
      {"Vt.Test.Dialer", "ActionDialers"},  {"Vt.Test.Prank", "ActionJokes"},
      {"Vt.Test.Remote", "ActionRiskware"}, {"Vt.Test.Sniffer", "ActionHacktools"},
  };
  // ActionInfectedArchive is no signature's own key in the cases above, so it is set to Delete in
  // each first scan and must not touch a plain file.
  const char* const keys[] = {"InfectedFiles",   "SuspiciousFiles",      "ActionAdware",
                              "ActionDialers",   "ActionJokes",          "ActionRiskware",
                              "ActionHacktools", "ActionInfectedArchive"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    // Every other key deletes: the file stays.
    Keys others;
    // Seven of the eight keys end up in the list. For Vt.Test.Banner it is all but ActionAdware,
    // so a scanner that looked up the wrong key would delete the file.
    for (const char* key : keys) {
      if (std::string(key) != c.key) others.emplace_back(key, "Delete");
    }
    Tree(CarrierLine(c.signature));
    // A single line means that the detection was reported and no action followed. The second scan
    // needs the file this one leaves behind.
    EXPECT_EQ(Objects(Scan({"{R}/f.txt"}, others)).size(), 1u);
    ExpectState(State::Unchanged, c.signature);
    // Its own key deletes: the file goes.
    const Lines lines = Objects(Scan({"{R}/f.txt"}, {{c.key, "Delete"}}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "{R}/f.txt - deleted!");
    ExpectState(State::Deleted, c.signature);
  }
}

TEST_F(ActionTest, CuringLeavesAFileThatScansClean) {
  const std::string pattern = DemoSignature("Vt.Test.Plain").pattern;
  // With a pattern ABCDEF the file holds a, ABC, ABCDEF, DEF, b. Cutting the middle out leaves
  // ABCDEF once more, so a cure that goes through the file a single time would leave a whole
  // pattern behind.
  const std::string half = pattern.substr(0, pattern.size() / 2);
  const std::string rest = pattern.substr(pattern.size() / 2);
  std::string hexHalf, hexRest;
  // Writes each byte as two hex digits, high half first, so 0x41 becomes 41. Hex lets the halves
  // hold any byte without quoting, and unsigned char keeps the shifted value from being a negative
  // index.
  for (unsigned char c : half)
    hexHalf += "0123456789abcdef"[c >> 4], hexHalf += "0123456789abcdef"[c & 15];
  for (unsigned char c : rest)
    hexRest += "0123456789abcdef"[c >> 4], hexRest += "0123456789abcdef"[c & 15];
  // Cutting the inner pattern out joins the halves around it into a new one.
  Tree("file f.txt \"a\" hex:" + hexHalf + " sig:Vt.Test.Plain hex:" + hexRest +
       " \"b\" sig:Vt.Test.Banner \"c\"\n");
  ASSERT_EQ(chmod(R("f.txt").c_str(), 0640), 0);
  EXPECT_EQ(
      Objects(Scan({"{R}"}, {{"InfectedFiles", "Cure"}})),
      (Lines{"{R}/f.txt infected with Vt.Test.Plain",
             "{R}/f.txt contains an advertising software Vt.Test.Banner", "{R}/f.txt - cured!"}));
  // The banner's pattern is gone too, although no key asks for a cure of adware: once the file is
  // cured, the patterns of its other findings are cut out as well.
  EXPECT_EQ(ReadFile(R("f.txt")), "abc");
  struct stat st;
  ASSERT_EQ(stat(R("f.txt").c_str(), &st), 0);
  // Curing must keep the permission bits. A cure that put a new file in place of the old one would
  // have to carry 0640 over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ScanObjects({"{R}"}), (Lines{"{R}/f.txt - Ok"}));
}

TEST_F(ActionTest, OneIncurableFindingMakesTheWholeFileIncurable) {
  Tree("file f.txt sig:Vt.Test.Plain sig:Vt.Test.Stubborn\n");
  // Vt.Test.Plain could be cured on its own, but the file must stay as it was to the last byte:
  // there is no partial cure.
  const std::string before = ReadFile(R("f.txt"));
  EXPECT_EQ(Objects(Scan({"{R}"}, {}, "-cu")),
            (Lines{"{R}/f.txt infected with Vt.Test.Plain",
                   "{R}/f.txt infected with Vt.Test.Stubborn", "{R}/f.txt - incurable"}));
  EXPECT_EQ(ReadFile(R("f.txt")), before);
}

TEST_F(ActionTest, ACureThatCannotWriteSaysSoAndKeepsTheFile) {
  Tree(CarrierLine("Vt.Test.Plain"));
  ASSERT_EQ(chmod(Root().c_str(), 0555), 0);
  ChildOptions asUser;
  // Root may write in spite of the folder's 0555 mode, so the scan has to run as an ordinary user
  // for the write to fail.
  asUser.unprivileged = true;
  EXPECT_EQ(Objects(Scan({"{R}/f.txt"}, {}, "-cu", asUser)),
            (Lines{"{R}/f.txt infected with Vt.Test.Plain", "{R}/f.txt - write error!"}));
  // Write permission on the folder is needed to remove its entries, so it is given back for the
  // cleanup of the temporary folder.
  chmod(Root().c_str(), 0755);
  ExpectState(State::Unchanged, "Vt.Test.Plain");
}

TEST_F(ActionTest, TheTargetOfALinkIsCuredAndTheLinkStays) {
  Tree(CarrierLine("Vt.Test.Plain") + "link via f.txt\n");
  // The report names the path that was asked for, the link, and not the file it leads to.
  EXPECT_EQ(Objects(Scan({"{R}/via"}, {}, "-cu")),
            (Lines{"{R}/via infected with Vt.Test.Plain", "{R}/via - cured!"}));
  ExpectState(State::Cured, "Vt.Test.Plain");
  char target[64] = {};
  // readlink does not end its result with a null byte. The zeroed buffer and the size less one
  // provide it. A cure that replaced the link by a plain file would make this call fail.
  ASSERT_GT(readlink(R("via").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "f.txt");
}

TEST_F(ActionTest, ContainersWithAFindingAreIncurableAsAWhole) {
  struct Case {
    const char* what;
    const char* format;
    const char* file;
    Keys keys;
    const char* mode;
    Lines outcome;
    bool deleted;
  };
  // Deleting takes both the action key and EnableDeleteArchiveAction; without the latter the
  // scanner just reports. The order matters: the last zip case deletes a.zip, and the gz cases
  // scan the whole tree, so an a.zip left behind would add its lines to their reports.
  const Case cases[] = {
      {"archive, report", "zip", "a.zip", {}, "-fl", {}, false},
      {"archive, cure",
       "zip",
       "a.zip",
       {{"ActionInfectedArchive", "Cure"}},
       "-fl",
       {"{R}/a.zip - incurable"},
       false},
      {"archive, delete without permission",
       "zip",
       "a.zip",
       {{"ActionInfectedArchive", "Delete"}},
       "-fl",
       {},
       false},
      {"archive, delete",
       "zip",
       "a.zip",
       {{"ActionInfectedArchive", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}},
       "-fl",
       {"{R}/a.zip - deleted!"},
       true},
      {"archive, cure run: the archive line already says incurable",
       "zip",
       "a.zip",
       {},
       "-cu",
       {},
       false},
      {"archive, cure run, incurable ones deleted",
       "zip",
       "a.zip",
       {{"IncurableFiles", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}},
       "-cu",
       {"{R}/a.zip - deleted!"},
       true},
      {"a compressed stream is a container, not an archive",
       "gz",
       "a.gz",
       {{"ActionInfectedArchive", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}},
       "-fl",
       {},
       false},
      {"container, delete",
       "gz",
       "a.gz",
       {{"ActionInfectedContainer", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}},
       "-fl",
       {"{R}/a.gz - deleted!"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The carrier is defined as @evil and packed under the name a. It does not show up as a file
    // of its own in the expected report.
    Tree(std::string("file @evil \"x \" sig:Vt.Test.Plain\narchive ") + c.format + " " + c.file +
         " @evil=a\n");
    const std::string before = ReadFile(R(c.file));
    const std::string archiveName = std::string(c.format) == "zip" ? "ZIP" : "GZIP";
    // The container's line comes first, without a mark. The member's line has one > and a path
    // that runs on through the container, as in >{R}/a.zip/a.
    Lines expected = {std::string("{R}/") + c.file + " - archive " + archiveName,
                      std::string(">{R}/") + c.file + "/a infected with Vt.Test.Plain"};
    expected.insert(expected.end(), c.outcome.begin(), c.outcome.end());
    EXPECT_EQ(Objects(Scan({"{R}"}, c.keys, c.mode)), expected);
    if (c.deleted) {
      EXPECT_FALSE(Exists(R(c.file)));
    } else {
      EXPECT_EQ(ReadFile(R(c.file)), before);
    }
  }
}

TEST_F(ActionTest, MailFollowsItsOwnKey) {
  Tree(
      "file @evil \"MZ\" sig:Vt.Test.Plain\n"
      "file m.eml \"From: a@example.org\\nMIME-Version: 1.0\\n"
      "Content-Type: application/octet-stream\\nContent-Transfer-Encoding: base64\\n\\n\" "
      "base64:@evil\n");
  // Deletion is permitted here and requested for archives and containers, yet the mail must stay,
  // although its report line calls it an archive. The second scan uses the same file and differs
  // in the key that is set.
  EXPECT_EQ(Objects(Scan({"{R}"}, {{"ActionInfectedArchive", "Delete"},
                                   {"ActionInfectedContainer", "Delete"},
                                   {"EnableDeleteArchiveAction", "Yes"}})),
            (Lines{"{R}/m.eml - archive MAIL", ">{R}/m.eml/part1 infected with Vt.Test.Plain"}));
  EXPECT_TRUE(Exists(R("m.eml")));
  EXPECT_EQ(Objects(Scan({"{R}"},
                         {{"ActionInfectedMail", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}})),
            (Lines{"{R}/m.eml - archive MAIL", ">{R}/m.eml/part1 infected with Vt.Test.Plain",
                   "{R}/m.eml - deleted!"}));
  EXPECT_FALSE(Exists(R("m.eml")));
}

}  // namespace
}  // namespace standin::test
