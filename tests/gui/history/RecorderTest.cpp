// Every run of the window goes into the history, with the rows it added
// or changed as the results show them at its end.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "HistoryFixture.h"
#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "config/ProgramSettings.h"
#include "results/ResultActions.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"

namespace historytest {
namespace {

using scantest::Row;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The folders a and b can be scanned apart. Three objects are detections: e1.com, m.exe in the
// archive and b/e2.com, whose signature is reported as "probably infected"; clean.txt must leave
// no row.
constexpr char kFindings[] =
    "file a/e1.com \"e1 \" sig:Vt.Gui.Plain\n"
    "file a/clean.txt \"nothing\"\n"
    "file @m \"m \" sig:Vt.Gui.Other\n"
    "archive zip a/x.zip @m=m.exe\n"
    "file b/e2.com \"e2 \" sig:Vt.Gui.Heur\n";

// Turns result rows into the record's type so that the two can be compared with ==. It calls
// itself for the children, keeps their order, and ends at rows that have none.
std::vector<history::Finding> AsFindings(const std::vector<Row>& rows) {
  std::vector<history::Finding> out;
  for (const Row& row : rows) out.push_back({row.name, row.status, AsFindings(row.children)});
  return out;
}

TEST_F(HistoryTest, AScanIsRecordedWithItsFindingsAsTheResultsShowThem) {
  Tree(kFindings);
  SetTargets({tree_ / "a", tree_ / "b"});
  ASSERT_TRUE(ScanToEnd());
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  const history::RunRecord& run = runs[0];
  EXPECT_EQ(run.kind, history::RunKind::Scan);
  EXPECT_EQ(run.origin, history::RunOrigin::Window);
  EXPECT_EQ(run.ending, history::RunEnding::Finished);
  EXPECT_THAT(run.targets, ElementsAre(tree_ / "a", tree_ / "b"));
  // The summary of the run just ended can still be read after the reset. The record must agree
  // with it, and the fixed 3 further down keeps both from being wrong in the same way.
  const RunSummary& summary = TheScanRun().Current();
  EXPECT_EQ(run.checked, summary.counts.checked);
  EXPECT_EQ(run.detections, summary.counts.detections);
  EXPECT_EQ(run.notChecked, summary.counts.notChecked);
  EXPECT_EQ(run.detections, 3u);
  EXPECT_EQ(run.engineVersion, getMainConf().GetValueS("EngineVersion"));
  EXPECT_THAT(run.shellVersion, HasSubstr("stand-in"));
  EXPECT_EQ(run.findings, AsFindings(scantest::ResultRows()));
  // The comparison above would also hold for two empty lists, so the text is spelled out here: top
  // rows in the order of the results, the archive's member indented below it.
  EXPECT_EQ(Outline(run.findings), tree_ / "a/e1.com|infected with Vt.Gui.Plain\n" +
                                       tree_ /
                                           "a/x.zip|archive ZIP\n"
                                           "  m.exe|infected with Vt.Gui.Other\n" +
                                       tree_ / "b/e2.com|probably infected with Vt.Gui.Heur\n");
}

// A later scan's record holds what it found, also an object that an
// earlier run had found already, and none of the earlier run's other rows.
TEST_F(HistoryTest, ALaterScanRecordsWhatItFoundAndNothingElse) {
  Tree(kFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  // e1.com was found by the first scan and has a row already; x.zip has one too but is not a
  // target now.
  SetTargets({tree_ / "b", tree_ / "a/e1.com"});
  ASSERT_TRUE(ScanToEnd());
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  // e1.com comes first although b was the first target: the record follows the order of the rows
  // in the results, where e1.com kept its old place. x.zip is missing because this scan did not
  // touch it.
  EXPECT_EQ(Outline(runs[0].findings), tree_ / "a/e1.com|infected with Vt.Gui.Plain\n" +
                                           tree_ / "b/e2.com|probably infected with Vt.Gui.Heur\n");
  // The first record still has its two top rows, e1.com and x.zip; the later scan did not change
  // it.
  EXPECT_EQ(runs[1].findings.size(), 2u);
}

// Ticks made while a scan runs are the user's, not the scan's: the rows
// ticked are not put into the scan's record.
TEST_F(HistoryTest, TicksDuringAScanDoNotPutOldRowsIntoItsRecord) {
  Tree(kFindings);
  Tree("file c/one.txt \"one\"\nfile c/two.txt \"two\"\n");
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  SetTargets({tree_ / "c"});
  // Slows the scanner so that the ticks below fall within the run.
  ScannerDelay(300);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  // One row ticked by hand, then all of them by the button: both ways change rows while the scan
  // is recording.
  ToggleRow(0);
  gtk_button_clicked(GTK_BUTTON(SelectAllButton));
  guitest::Drain();
  ASSERT_TRUE(WaitForReset());
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  // The two files in c are clean, so a finding here could come only from the ticked rows of the
  // earlier scan. The count of 2 shows that the scan did run over them.
  EXPECT_THAT(runs[0].findings, IsEmpty());
  EXPECT_EQ(runs[0].checked, 2u);
}

TEST_F(HistoryTest, ACureRunRecordsTheRowsItCuredWithTheirNewStatus) {
  Tree(kFindings);
  SetTargets({tree_ / "a", tree_ / "b"});
  ASSERT_TRUE(ScanToEnd());
  // The rows are 0 e1.com, 1 x.zip and 2 b/e2.com; the archive is left unticked on purpose.
  ToggleRow(0);
  ToggleRow(2);
  gtk_button_clicked(GTK_BUTTON(CureButton));
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].kind, history::RunKind::Cure);
  // The targets of a cure run are the files ticked, not the folders that were scanned before.
  EXPECT_THAT(runs[0].targets, ElementsAre(tree_ / "a/e1.com", tree_ / "b/e2.com"));
  // x.zip still stands in the results but was not part of this run, so it is not in the record.
  EXPECT_EQ(Outline(runs[0].findings), tree_ / "a/e1.com|cured!\n" + tree_ / "b/e2.com|cured!\n");
  // The scan's record keeps what the scan found.
  EXPECT_EQ(runs[1].findings[0].status, "infected with Vt.Gui.Plain");
}

TEST_F(HistoryTest, StoppedAndFailedRunsAreRecordedAsSuch) {
  Tree(kFindings);
  SetTargets({tree_ / "a"});
  ScannerDelay(500);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  // Releasing the Start button while a scan runs stops it; the run still has to come to its end,
  // which the next line waits for.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  ASSERT_TRUE(WaitForReset());
  guitest::ChangeInstallation([](Installation& i) { i.scanner = "/nonexistent/vantor"; });
  // A run that cannot start also comes to its end, so ScanToEnd succeeds and the run gets a record
  // with the reason.
  ASSERT_TRUE(ScanToEnd());
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  // The newest run comes first: index 0 is the one that could not start, index 1 the one stopped
  // before it.
  EXPECT_EQ(runs[0].ending, history::RunEnding::FailedToStart);
  EXPECT_EQ(runs[0].reason, "Could not start the scanner: No such file or directory");
  EXPECT_EQ(runs[1].ending, history::RunEnding::Stopped);
}

// Closing the window during a scan stops the scan through its normal end:
// its record is complete.
TEST_F(HistoryTest, ClosingTheWindowDuringAScanLeavesTheScanRecorded) {
  // The three files in b come after the infected one and keep the slowed scanner busy while the
  // window is closed.
  Tree(
      "file a/e1.com \"e1 \" sig:Vt.Gui.Plain\nfile b/f1 \"f\"\nfile b/f2 \"f\"\nfile b/f3 "
      "\"f\"\n");
  SetTargets({tree_ / "a", tree_ / "b"});
  ScannerDelay(400);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  // The finding must have been counted before the window closes, or the record could rightly be
  // empty.
  ASSERT_TRUE(guitest::WaitFor([] { return TheScanRun().Counts().detections > 0; }));
  // Closing during a scan asks first. The answer has to be waiting before the close, which brings
  // up the question.
  guitest::AnswerNextDialog(
      [](GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT); });
  guitest::CloseWithFrame(window_);
  guitest::Drain();
  // When the close has destroyed the main window, the fixture's pointer is cleared so that it is
  // not used again.
  if (!VantorScannerMainWindow) window_ = nullptr;
  const std::vector<history::RunRecord> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].ending, history::RunEnding::Stopped);
  EXPECT_EQ(Outline(runs[0].findings), tree_ / "a/e1.com|infected with Vt.Gui.Plain\n");
}

TEST_F(HistoryTest, TheHistoryKeepsAsManyRunsAsTheUserSays) {
  Tree(kFindings);
  // The limit is set before the runs: three scans follow, and the history must be cut back to 2.
  TheProgramSettings().Set(ProgramKeys::kHistoryLimit, 2);
  SetTargets({tree_ / "b"});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(HistoryTest, ARunThatCannotBeRecordedIsToldInTheStatusBar) {
  Tree(kFindings);
  // A file where the history's folder would be.
  ASSERT_TRUE(scantest::WriteFile(HistoryFolder(), "not a folder"));
  SetTargets({tree_ / "b"});
  ASSERT_TRUE(ScanToEnd());
  // The run's own line stays, the problem follows it.
  EXPECT_TRUE(guitest::WaitFor([this] {
    // The message may come after the scan's own line, so the test waits for it instead of reading
    // the status bar once.
    return StatusBarText().find("The run could not be recorded in the history: ") !=
           std::string::npos;
  })) << StatusBarText();
  // The folder b holds just e2.com, hence 1 object and 1 detection. The line must still begin with
  // the result of the scan.
  EXPECT_THAT(
      StatusBarText(),
      ::testing::StartsWith("Scan finished: 1 object checked, 1 detection, 0 not checked, in "));
  EXPECT_THAT(StatusBarText(), HasSubstr(". The run could not be recorded in the history: "));
}

}  // namespace
}  // namespace historytest
