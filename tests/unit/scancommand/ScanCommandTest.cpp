// The scan command's results: what it prints, how it exits, what it gives
// the scanner and what it leaves in the history.
#include <gmock/gmock.h>

#include "CommandFixture.h"
#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"

namespace scancommandtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Yields 6 checked objects: clean.txt, bad.txt, worse.txt, a.zip and its two members. The "@" file
// only supplies archive content and is not scanned by itself. The 3 detections are bad.txt,
// worse.txt and the inner.txt in the archive; a.zip itself does not count as one.
constexpr char kFindings[] =
    "file clean.txt \"nothing here\"\n"
    "file bad.txt \"x\" sig:Vt.Cli.Plain \"y\"\n"
    "file worse.txt sig:Vt.Cli.Stubborn\n"
    "file @inner.txt sig:Vt.Cli.Plain\n"
    "archive zip a.zip @inner.txt=inner.txt clean.txt\n";

// One row of the table below. The status is 0 without detections, 1 with some and 2 when the scan
// could not be done.
struct ExitCase {
  const char* name;
  const char* tree;
  std::vector<std::string> args;  // "TREE" stands for the tree's folder
  std::map<std::string, std::string> env;
  int status;
  std::vector<std::string> findings;  // "TREE" as above
  const char* summary;                // the start of the summary line, "" for none
  const char* error;                  // in standard error, "" for nothing there
};

std::string InTree(std::string text, const std::string& tree) {
  // Searches from the start after each replacement, so `tree` must not contain "TREE" itself, or
  // the loop would not end. "TREE/bad.txt" with the root "/tmp/t/case4" becomes
  // "/tmp/t/case4/bad.txt".
  for (std::size_t at; (at = text.find("TREE")) != std::string::npos;) text.replace(at, 4, tree);
  return text;
}

TEST_F(ScanCommandTest, ExitsAsClamscanDoesAndPrintsTheFindings) {
  const ExitCase cases[] = {
      {"clean",
       "file clean.txt \"nothing here\"\nfile other.txt \"nor here\"\n",
       {"TREE"},
       {},
       0,
       {},
       "Scan finished: 2 objects checked, 0 detections, 0 not checked, in ",
       ""},
      {"detections",
       kFindings,
       {"TREE"},
       {},
       1,
       {"TREE/a.zip: archive ZIP", "  inner.txt: infected with Vt.Cli.Plain",
        "TREE/bad.txt: infected with Vt.Cli.Plain",
        "TREE/worse.txt: infected with Vt.Cli.Stubborn"},
       "Scan finished: 6 objects checked, 3 detections, 0 not checked, in ",
       ""},
      {"quiet with detections", kFindings, {"--quiet", "TREE"}, {}, 1, {}, "", ""},
      {"relative path",
       kFindings,
       {"bad.txt"},
       {},
       1,
       {"TREE/bad.txt: infected with Vt.Cli.Plain"},
       "Scan finished: 1 object checked",
       ""},
      {"no scanner",
       kFindings,
       {"TREE"},
       {{"VT_TEST_SCANNER", "/nonexistent/vantor"}},
       2,
       {},
       "",
       "vantor-scan: Could not start the scanner: No such file or directory"},
      {"missing path",
       kFindings,
       {"TREE/gone"},
       {},
       2,
       {},
       "",
       "vantor-scan: TREE/gone: no such file or folder"},
      {"no targets at all",
       kFindings,
       {},
       {},
       2,
       {},
       "",
       "vantor-scan: There is nothing to scan: no path was given and no target is saved."},
      {"bad option", kFindings, {"--frobnicate"}, {}, 2, {}, "", "Unknown option --frobnicate"},
  };
  int number = 0;
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps the files of earlier cases out of its counts. The "dir ." line
    // describes the root itself.
    const std::string root = tree_ / ("case" + std::to_string(++number));
    Tree("dir .\n" + std::string(c.tree), root);
    // Lets the relative path case name just "bad.txt"; the finding is still expected with its full
    // path.
    cwd_ = root;
    // Replaces the whole map, so the missing scanner of one case does not carry over to the next.
    env_ = c.env;
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(InTree(a, root));
    const Finished f = Run(args);
    EXPECT_EQ(f.status, c.status) << f.out << f.err;
    std::vector<std::string> findings;
    for (const std::string& line : c.findings) findings.push_back(InTree(line, root));
    // Compares the complete list, order included, so an extra or repeated finding line fails too.
    EXPECT_EQ(OutputLines(f.out), findings) << f.out;
    // An empty summary is a check of its own: neither a quiet run nor a failed one may claim to
    // have finished.
    if (*c.summary)
      EXPECT_THAT(f.out, HasSubstr(c.summary));
    else
      EXPECT_THAT(f.out, Not(HasSubstr("finished")));
    if (*c.error)
      EXPECT_THAT(f.err, HasSubstr(InTree(c.error, root)));
    else
      EXPECT_EQ(f.err, "");
  }
}

TEST_F(ScanCommandTest, EveryRunIsInTheHistoryWithItsFindings) {
  Tree(kFindings);
  // These are assertions because the indexes below rely on exactly three runs having taken place
  // in this order.
  ASSERT_EQ(Run({tree_.path()}).status, 1);
  ASSERT_EQ(Run({"--scheduled", tree_ / "clean.txt"}).status, 0);
  // Set only before the last run, since env_ applies to each later start in the test.
  env_["VT_TEST_SCANNER"] = "/nonexistent/vantor";
  ASSERT_EQ(Run({tree_ / "bad.txt"}).status, 2);

  const std::vector<history::RunRecord> runs = History();
  ASSERT_EQ(runs.size(), 3u);
  // The newest run comes first, so index 0 is the third command and index 2 the first.
  const history::RunRecord& failed = runs[0];
  EXPECT_EQ(failed.origin, history::RunOrigin::Command);
  EXPECT_EQ(failed.ending, history::RunEnding::FailedToStart);
  EXPECT_EQ(failed.reason, "Could not start the scanner: No such file or directory");
  EXPECT_THAT(failed.findings, IsEmpty());

  const history::RunRecord& scheduled = runs[1];
  EXPECT_EQ(scheduled.origin, history::RunOrigin::Scheduled);
  EXPECT_EQ(scheduled.ending, history::RunEnding::Finished);
  EXPECT_THAT(scheduled.targets, ElementsAre(tree_ / "clean.txt"));
  EXPECT_EQ(scheduled.checked, 1u);
  EXPECT_THAT(scheduled.findings, IsEmpty());

  const history::RunRecord& scan = runs[2];
  EXPECT_EQ(scan.kind, history::RunKind::Scan);
  EXPECT_EQ(scan.origin, history::RunOrigin::Command);
  EXPECT_EQ(scan.ending, history::RunEnding::Finished);
  EXPECT_THAT(scan.targets, ElementsAre(tree_.path()));
  EXPECT_EQ(scan.checked, 6u);
  EXPECT_EQ(scan.detections, 3u);
  EXPECT_EQ(scan.notChecked, 0u);
  // SetUp puts "version=4.2" into the file that EnginePath names.
  EXPECT_THAT(scan.engineVersion, HasSubstr("4.2"));
  EXPECT_THAT(scan.shellVersion, HasSubstr("stand-in"));
  // A member is nested under its archive with its name inside it, not with a path on disk.
  const std::vector<history::Finding> expected = {
      {tree_ / "a.zip", "archive ZIP", {{"inner.txt", "infected with Vt.Cli.Plain", {}}}},
      {tree_ / "bad.txt", "infected with Vt.Cli.Plain", {}},
      {tree_ / "worse.txt", "infected with Vt.Cli.Stubborn", {}},
  };
  EXPECT_EQ(scan.findings, expected);
  // Equal times are allowed, as a short run may begin and end on the same clock reading.
  EXPECT_LE(scan.start.usec, scan.end.usec);
}

// With --cure the objects found are cured as Cure in the window cures the
// ticked findings: a cure run over them after the scan, recorded as such.
TEST_F(ScanCommandTest, CureCuresWhatTheScanFound) {
  Tree(kFindings);
  const Finished f = Run({"--cure", tree_.path()});
  // Detections decide the exit status even when the cure succeeds, so this is 1 and not 0.
  EXPECT_EQ(f.status, 1) << f.err;
  // The file was "x", the signature's bytes and "y"; the cure takes out only the middle.
  EXPECT_EQ(testsupport::ReadFile(tree_ / "bad.txt"), "xy");
  // Each object appears once, with the outcome of the cure in place of the scan's status. The
  // archive is incurable although its member carries a curable signature, and the member's line
  // keeps the scan's wording.
  EXPECT_THAT(OutputLines(f.out),
              ElementsAre(tree_ / "a.zip: archive ZIP : incurable",
                          "  inner.txt: infected with Vt.Cli.Plain", tree_ / "bad.txt: cured!",
                          tree_ / "worse.txt: incurable"));
  EXPECT_THAT(f.out, HasSubstr("\nCure finished: "));

  const std::vector<ScannerStart> starts = ScannerStarts();
  ASSERT_EQ(starts.size(), 2u);
  // Start 0 is the scan and start 1 the cure.
  EXPECT_EQ(starts[1].argv.at(1), "-cu");
  // The cure gets the archive's path and not the member's, one path to a line. The "/" binds
  // tighter than "+", so each name is joined to the folder before the pieces are put together.
  EXPECT_EQ(starts[1].list, tree_ / "a.zip\n" + tree_ / "bad.txt\n" + tree_ / "worse.txt\n");

  const std::vector<history::RunRecord> runs = History();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, history::RunKind::Cure);
  ASSERT_EQ(runs[0].findings.size(), 3u);
  EXPECT_EQ(runs[0].findings[1].status, "cured!");
  EXPECT_EQ(runs[1].kind, history::RunKind::Scan);
  // The scan's record keeps the status from before the cure; the cure has a record of its own.
  EXPECT_EQ(runs[1].findings[1].status, "infected with Vt.Cli.Plain");
}

TEST_F(ScanCommandTest, CureWithNothingFoundRunsNoCure) {
  Tree("file clean.txt \"nothing here\"\n");
  EXPECT_EQ(Run({"--cure", tree_.path()}).status, 0);
  // A single start and a single record show that the cure was left out, not run over an empty
  // list.
  EXPECT_EQ(ScannerStarts().size(), 1u);
  EXPECT_EQ(History().size(), 1u);
}

// Without paths the command scans what Start in the window would: the
// default paths, the targets added by hand, none of those removed or
// unticked; through the same configuration the window writes.
TEST_F(ScanCommandTest, WithoutPathsTheSavedTargetsAreScannedWithTheUsersSettings) {
  // Each folder plays one part: a is a default path that stays, b is removed, c is unticked and d
  // is added by hand. The list must therefore hold a and d only.
  Tree("file a/x.txt \"a\"\nfile b/x.txt \"b\"\nfile c/x.txt \"c\"\nfile d/x.txt \"d\"\n");
  WriteSettings({{"GUI_DefaultPaths", {tree_ / "a", tree_ / "b", tree_ / "c"}},
                 {"ExcludePaths", {tree_ / "a/skip"}}});
  ProgramSettings settings(home_ / ".vantor/vantorgui.conf");
  settings.Set(ProgramKeys::kAddedTargets, {tree_ / "d"});
  settings.Set(ProgramKeys::kRemovedTargets, {tree_ / "b"});
  settings.Set(ProgramKeys::kUntickedTargets, {tree_ / "c"});
  // The command is another process and sees these settings only through the file, so they are
  // saved before it runs.
  ASSERT_TRUE(settings.Save());

  EXPECT_EQ(Run({}).status, 0);
  const std::vector<ScannerStart> starts = ScannerStarts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].argv.at(1), "-fl");
  // Only the beginning is compared for these two temporary files, as the rest of their names is
  // not known beforehand.
  EXPECT_THAT(starts[0].argv.at(2), StartsWith("-@+/tmp/vantor_scanner."));
  EXPECT_THAT(starts[0].argv.at(3), StartsWith("-ini=/tmp/vantor_conf."));
  EXPECT_EQ(starts[0].list, tree_ / "a\n" + tree_ / "d\n");
  // The configuration is the user's settings as the window writes them.
  ConfHolder conf;
  // Reads the user's file and writes it again through ConfHolder, so that the comparison can be
  // byte for byte.
  ASSERT_TRUE(conf.ReadIniFile(home_ / ".vantor/vantor.ini"));
  const std::string expected = home_ / "expected.ini";
  ASSERT_TRUE(conf.CreateIniFile(expected, ConfHolder::PartAll));
  EXPECT_EQ(starts[0].ini, testsupport::ReadFile(expected));
  // Equal files alone would not show that the user's own entry got through, so the excluded path
  // is looked for as well.
  EXPECT_THAT(starts[0].ini, HasSubstr(tree_ / "a/skip"));
}

// A name is written as text whatever its bytes: the report gives control
// characters as "?" already, and what is no UTF-8 is written escaped, as
// in the history's files.
TEST_F(ScanCommandTest, NamesAreWrittenAsText) {
  // The doubled backslashes leave the escapes to the tree description, which makes the real bytes.
  // In the output, 0x1b turns into "?" with "[2J" left as plain text, and 0xff turns into the four
  // characters \xFF.
  Tree("file \"bad\\x1b[2J\\xffname.txt\" sig:Vt.Cli.Plain\n");
  const Finished f = Run({tree_.path()});
  EXPECT_EQ(f.status, 1);
  EXPECT_THAT(OutputLines(f.out),
              ElementsAre(tree_ / "bad?[2J\\xFFname.txt: infected with Vt.Cli.Plain"));
}

}  // namespace
}  // namespace scancommandtest
