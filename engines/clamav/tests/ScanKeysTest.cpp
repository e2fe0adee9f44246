// Every key of the configuration that the engine honours changes what is
// scanned or what is done, and the command line and the databases fail
// clearly.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "EngineFixture.h"

namespace vtclam::test {
namespace {

// Runs the engine on small trees of files and checks the report lines read back, the exit status
// and what is left on disk. Two tables drive most of it: one pairs configuration keys with the
// lines expected for given paths, the other pairs them with the outcomes of an action. Each case
// gets its own fixture, because a run may delete files, and the files and keys must be in place
// before Run is called. The remaining tests add databases of their own or pass bad command lines.
// Status 1 is expected where something is found, 2 where the run cannot do its work.
std::string Base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  // GLib allocates the text, so it is copied before g_free releases it.
  std::string out = text;
  g_free(text);
  return out;
}

// A tree with a finding of every kind in many places.
void Standard(EngineFixture& f) {
  f.File("top/plain.txt", Marker("PLAIN"));
  f.File("top/clean.txt", "clean\n");
  f.File("top/sub/deep.exe", Marker("PLAIN"));
  f.File("top/adware.bin", Marker("ADWARE"));
  f.File("top/tool.bin", Marker("TOOL"));
  f.File("top/suspect.bin", Marker("SUSPECT"));
  // The padding puts this file, and its twin inside pack.zip, over the limit of the "small
  // members" case. That limit concerns members only, so there the twin is refused while this one
  // is still found.
  f.File("top/big.dat", Marker("PLAIN") + std::string(8192, 'x'));
  f.CopyClamExe("top/prog.exe");
  // This lies beside top, not below it, so a scan of top can reach it only through link.exe.
  f.File("outside/linked.exe", Marker("PLAIN"));
  // On failure ASSERT_EQ returns without a value, so this helper has to stay void.
  ASSERT_EQ(symlink(f.Path("outside/linked.exe").c_str(), f.Path("top/link.exe").c_str()), 0);
  // The link leads back to its own ancestor. With FollowLinks on, the engine must notice that the
  // path was already scanned instead of going round.
  ASSERT_EQ(symlink(f.Path("top").c_str(), f.Path("top/sub/loop").c_str()), 0);
  f.File("pack/m.txt", Marker("PLAIN"));
  f.File("pack/m.exe", Marker("PLAIN"));
  f.File("pack/big.dat", Marker("PLAIN") + std::string(8192, 'x'));
  // m.txt and m.exe have the same content, so in the "by type" case only the name can make the
  // difference.
  f.Zip(f.Path("top/pack.zip"), f.Path("pack"), {"m.txt", "m.exe", "big.dat"});
  // The tar is written outside the scanned tree and is met only as a member of nest.zip. That
  // gives two levels: with MaxArchiveLevel 1, pack.zip/m.txt is still read, but nest.zip/p.tar
  // gets the nesting limit.
  f.Tar(f.dir / "p.tar", f.Path("pack"), {"m.txt"});
  f.Zip(f.Path("top/nest.zip"), f.dir.path(), {"p.tar"});
  // The marker is present only in base64, so it is found only if the mail is taken apart. With
  // CheckEMailFiles off the same file is therefore Ok.
  f.File("top/mail.eml",
         "From: a@b\nTo: c@d\nSubject: x\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
         "boundary=\"B\"\n\n--B\nContent-Type: text/plain\n\nhi\n--B\nContent-Type: "
         "application/octet-stream\nContent-Disposition: attachment; filename=\"att.bin\"\n"
         "Content-Transfer-Encoding: base64\n\n" +
             Base64(Marker("PLAIN")) + "\n--B--\n");
}

struct Expect {
  const char* path;    // below the tree
  const char* phrase;  // "": no line at all about it
};

struct KeyCase {
  const char* name;
  // {T} in a value stands for the tree's path, which is not known until the case has its fixture.
  std::map<std::string, std::string> keys;
  // Only the paths listed are checked; other lines in the report do not fail the case.
  std::vector<Expect> expect;
};

const KeyCase kCases[] = {
    {"defaults",
     {},
     {{"top/plain.txt", "infected with"},
      {"top/clean.txt", "Ok"},
      {"top/sub/deep.exe", "infected with"},
      {"top/adware.bin", "contains an advertising software"},
      {"top/tool.bin", "contains an intrusion tool"},
      {"top/suspect.bin", "probably infected with"},
      {"top/prog.exe", "infected with"},
      {"top/link.exe", ""},
      {"top/pack.zip", "archive"},
      {"top/pack.zip/m.txt", "infected with"},
      {"top/pack.zip/big.dat", "infected with"},
      {"top/nest.zip/p.tar/m.txt", "infected with"},
      {"top/mail.eml/att.bin", "infected with"}}},
    {"no subfolders",
     {{"ScanSubDirectories", "No"}},
     {{"top/sub/deep.exe", ""}, {"top/plain.txt", "infected with"}}},
    {"links followed",
     {{"FollowLinks", "Yes"}},
     {{"top/link.exe", "infected with"},
      {"top/sub/loop", "ignored because a link to scanned path"}}},
    {"excluded",
     {{"ExcludePaths", "\"{T}/top/sub\""}},
     {{"top/sub", "ignored because is specified in the ExcludePaths option"},
      {"top/sub/deep.exe", ""},
      {"top/plain.txt", "infected with"}}},
    {"by type",
     {{"ScanFiles", "ByType"}, {"FilesTypes", "EXE, ZIP"}},
     {{"top/plain.txt", ""},
      {"top/prog.exe", "infected with"},
      {"top/pack.zip/m.txt", ""},
      {"top/pack.zip/m.exe", "infected with"}}},
    {"by format",
     {{"ScanFiles", "ByFormat"}},
     {{"top/plain.txt", ""},
      {"top/clean.txt", ""},
      {"top/prog.exe", "infected with"},
      {"top/pack.zip/m.txt", ""}}},
    {"no archives",
     {{"CheckArchives", "No"}},
     {{"top/nest.zip", "Ok"}, {"top/nest.zip/p.tar", ""}, {"top/plain.txt", "infected with"}}},
    {"no mail",
     {{"CheckEMailFiles", "No"}},
     {{"top/mail.eml", "Ok"}, {"top/mail.eml/att.bin", ""}}},
    {"one level",
     {{"MaxArchiveLevel", "1"}},
     {{"top/nest.zip/p.tar", "nesting limit!"}, {"top/pack.zip/m.txt", "infected with"}}},
    {"small members",
     {{"MaxFileSizeToExtract", "4"}},
     {{"top/pack.zip/big.dat", "not enough memory to extract!"},
      {"top/pack.zip/m.txt", "infected with"},
      {"top/big.dat", "infected with"}}},
    {"no heuristics",
     {{"HeuristicAnalysis", "No"}},
     {{"top/suspect.bin", "Ok"}, {"top/plain.txt", "infected with"}}},
};

TEST(ScanKeysTest, EachKeyChangesWhatIsScanned) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    Standard(f);
    // The pair is taken by value, so filling in {T} leaves the table untouched.
    for (auto [k, v] : c.keys) {
      // Replaces each {T}, three characters long, until none is left: "{T}/top/sub" becomes the
      // tree's path followed by /top/sub, with the quotes around it kept.
      for (std::size_t at; (at = v.find("{T}")) != std::string::npos;) v.replace(at, 3, f.Tree());
      f.keys[k] = v;
    }
    const EngineRun run = f.Run({f.Path("top")});
    // Each case leaves at least one marked file within reach, so the status is 1 whatever the keys
    // leave out.
    EXPECT_EQ(run.status, 1) << run.err;
    for (const Expect& e : c.expect) {
      const std::string path = f.Path(e.path);
      if (*e.phrase) {
        std::string seen;
        // Gathers the lines about the parent folder, so that a failure shows what was reported
        // nearby instead.
        for (const ReadLine& l : run.About(path.substr(0, path.rfind('/')))) seen += l.text + "\n";
        EXPECT_NE(run.Find(path, e.phrase), nullptr)
            << path << " should be '" << e.phrase << "'; the lines are:\n"
            << seen;
      } else {
        // An empty phrase means that the path must not appear at all; an Ok line for it would fail
        // too.
        for (const ReadLine& l : run.lines) EXPECT_NE(l.path, path) << l.text;
      }
    }
  }
}

struct ActionCase {
  const char* name;
  std::map<std::string, std::string> keys;
  // The mode matters by itself: "-cu" without keys gives the same "incurable" as "-fl" with
  // InfectedFiles set to Cure.
  const char* mode;
  const char* target;                 // below the tree
  std::vector<const char*> outcomes;  // the phrases after the finding, in order
  bool remains;                       // the file the target is (or leads to) is still there
};

// Several rows work as pairs. ActionInfectedArchive=Delete alone leaves pack.zip in place without
// any outcome line, and adding EnableDeleteArchiveAction removes it. Likewise ActionAdware=Delete
// removes adware.bin but leaves plain.txt alone.
const ActionCase kActions[] = {
    {"report", {}, "-fl", "plain.txt", {}, true},
    {"delete", {{"InfectedFiles", "Delete"}}, "-fl", "plain.txt", {"deleted!"}, false},
    {"cure is incurable", {{"InfectedFiles", "Cure"}}, "-fl", "plain.txt", {"incurable"}, true},
    {"incurable deleted",
     {{"InfectedFiles", "Cure"}, {"IncurableFiles", "Delete"}},
     "-fl",
     "plain.txt",
     {"incurable", "deleted!"},
     false},
    {"cure run", {}, "-cu", "plain.txt", {"incurable"}, true},
    {"category key", {{"ActionAdware", "Delete"}}, "-fl", "adware.bin", {"deleted!"}, false},
    {"other category keeps", {{"ActionAdware", "Delete"}}, "-fl", "plain.txt", {}, true},
    {"archive kept without permission",
     {{"ActionInfectedArchive", "Delete"}},
     "-fl",
     "pack.zip",
     {},
     true},
    {"archive deleted",
     {{"ActionInfectedArchive", "Delete"}, {"EnableDeleteArchiveAction", "Yes"}},
     "-fl",
     "pack.zip",
     {"deleted!"},
     false},
    {"archive incurable",
     {{"ActionInfectedArchive", "Cure"}},
     "-fl",
     "pack.zip",
     {"incurable"},
     true},
    {"link resolved",
     {{"InfectedFiles", "Delete"}, {"FollowLinks", "Yes"}},
     "-fl",
     "link.exe",
     {"deleted!"},
     false},
};

TEST(ScanKeysTest, ActionsFollowTheirKeys) {
  for (const ActionCase& c : kActions) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.File("plain.txt", Marker("PLAIN"));
    f.File("adware.bin", Marker("ADWARE"));
    f.File("pack/m.txt", Marker("PLAIN"));
    f.Zip(f.Path("pack.zip"), f.Path("pack"), {"m.txt"});
    f.File("elsewhere/real.exe", Marker("PLAIN"));
    ASSERT_EQ(symlink(f.Path("elsewhere/real.exe").c_str(), f.Path("link.exe").c_str()), 0);
    // The whole map is replaced here, so the case's keys are the only ones set through it.
    f.keys = c.keys;
    const std::string target = f.Path(c.target);
    const EngineRun run = f.Run({target}, c.mode);
    EXPECT_EQ(run.status, 1) << run.err;
    std::vector<std::string> outcomes;
    for (const ReadLine& l : run.lines) {
      // Keeps only what was done to the target itself. Depth 0 leaves out archive members, and the
      // phrase tests drop the archive line and the findings; "infected" also covers "probably
      // infected with". For "incurable deleted" this leaves "incurable", then "deleted!".
      if (l.path == target && l.depth == 0 && l.phrase != "archive" &&
          l.phrase.find("infected") == std::string::npos &&
          l.phrase.find("contains") == std::string::npos)
        outcomes.push_back(l.phrase);
    }
    EXPECT_EQ(outcomes, std::vector<std::string>(c.outcomes.begin(), c.outcomes.end()));
    // The report names the link, but the action has to reach the file behind it, so that file is
    // the one looked for.
    const std::string real =
        std::string(c.target) == "link.exe" ? f.Path("elsewhere/real.exe") : target;
    EXPECT_EQ(testsupport::Exists(real), c.remains) << real;
  }
}

// A logical signature finds a file only when its expression holds: every
// part there, or a part there often enough.
TEST(ScanKeysTest, LogicalSignaturesFindWhatTheirExpressionSays) {
  EngineFixture f;
  const std::string a = Hex(Marker("PART-A")), b = Hex(Marker("PART-B"));
  // The fields are name, target description, expression, then the parts numbered from 0. "0&1"
  // needs both parts, and "0>1" needs part 0 more than once.
  testsupport::WriteFile(f.Bases() + "/logic.ldb",
                         "Win.Test.VtBoth;Engine:51-255,Target:0;0&1;" + a + ";" + b + "\n" +
                             "Win.Test.VtTwice;Engine:51-255,Target:0;0>1;" + b + "\n");
  const std::string pad(100, 'x');
  // PART-B occurs once here, and 1 > 1 is false, so only VtBoth can match.
  f.File("both.bin", Marker("PART-A") + pad + Marker("PART-B"));
  f.File("one.bin", Marker("PART-A") + pad);
  f.File("twice.bin", Marker("PART-B") + pad + Marker("PART-B"));
  const EngineRun run = f.Run({f.Path("both.bin"), f.Path("one.bin"), f.Path("twice.bin")});
  EXPECT_EQ(run.status, 1) << run.err;
  const ReadLine* both = run.Find(f.Path("both.bin"), "infected with");
  ASSERT_NE(both, nullptr);
  // libclamav adds .UNOFFICIAL to names from databases that are not officially signed.
  EXPECT_EQ(both->verdict, "infected with Win.Test.VtBoth.UNOFFICIAL");
  EXPECT_NE(run.Find(f.Path("one.bin"), "Ok"), nullptr);
  const ReadLine* twice = run.Find(f.Path("twice.bin"), "infected with");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->verdict, "infected with Win.Test.VtTwice.UNOFFICIAL");
}

TEST(ScanKeysTest, ADatabaseThatCannotLoadEndsTheRunClearly) {
  EngineFixture f;
  testsupport::WriteFile(f.Bases() + "/broken.ndb", "this is no signature\n");
  f.File("a.txt", Marker("PLAIN"));
  const EngineRun run = f.Run({f.Path("a.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(f.Bases() + "/broken.ndb"), std::string::npos) << run.err;
  // The failure is also a report line, with the database as its object.
  EXPECT_NE(run.Find(f.Bases() + "/broken.ndb", "cannot open file with error: "), nullptr);
  // The file holds a marker, so a missing line shows that scanning never began.
  EXPECT_EQ(run.About(f.Path("a.txt")).size(), 0u);
}

TEST(ScanKeysTest, NoDatabaseAndBadCommandLinesEndWithStatusTwo) {
  EngineFixture f;
  f.File("a.txt", Marker("PLAIN"));
  f.keys["VirusBase"] = "\"" + f.dir.path() + "/nothing/*.vdb\"";
  const EngineRun run = f.Run({f.Path("a.txt")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no ClamAV database"), std::string::npos) << run.err;
  // In turn: no arguments, no -ini, an unknown mode, an empty -@+ and one argument too many.
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{{VT_ENGINE_PROGRAM},
                                             {VT_ENGINE_PROGRAM, "-fl", "-@+x"},
                                             {VT_ENGINE_PROGRAM, "-xx", "-@+x", "-ini=y"},
                                             {VT_ENGINE_PROGRAM, "-fl", "-@+", "-ini=y"},
                                             {VT_ENGINE_PROGRAM, "-fl", "-@+x", "-ini=y", "z"}}) {
    const standin::test::RunResult r = standin::test::RunToEnd(argv);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: vantor"), std::string::npos);
    // Usage goes to the error stream only, so whoever reads the report gets no stray text.
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace vtclam::test
