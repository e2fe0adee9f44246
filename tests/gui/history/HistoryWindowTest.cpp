// The History window: the runs newest first, a run's findings, Delete,
// loading a run back into the results, and the number of runs kept.
#include <gmock/gmock.h>
#include <unistd.h>

#include "HistoryFixture.h"
#include "app/StartControls.h"
#include "config/ProgramSettings.h"
#include "history/HistoryWindow.h"
#include "history/RecordFormat.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/ScanRun.h"
#include "tests/gui/GuiTestSupport.h"

namespace historytest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// e1.com, e2.com and the member m.exe each carry a signature, which gives the 3 detections
// expected below. The content called @m shows up in the results only as m.exe inside x.zip.
constexpr char kFindings[] =
    "file a/e1.com \"e1 \" sig:Vt.Gui.Plain\n"
    "file a/e2.com \"e2 \" sig:Vt.Gui.Other\n"
    "file @m \"m \" sig:Vt.Gui.Other\n"
    "archive zip a/x.zip @m=m.exe\n";

// The tests count rows from the top of the list, newest first: after TwoRuns, row 0 is the run
// that could not start and row 1 the scan with findings.
class HistoryWindowTest : public HistoryTest {
 protected:
  // A scan of the findings, then one that could not start.
  void TwoRuns() {
    Tree(kFindings);
    SetTargets({tree_ / "a"});
    ASSERT_TRUE(ScanToEnd());
    // A copy, not a reference, so that the change on the next line leaves it alone. It is put back
    // at the end because some tests start another scan or a cure after TwoRuns.
    const Installation before = TheInstallation();
    guitest::ChangeInstallation([](Installation& i) { i.scanner = "/nonexistent/vantor"; });
    ASSERT_TRUE(ScanToEnd());
    guitest::ChangeInstallation([&](Installation& i) { i = before; });
  }
};

TEST_F(HistoryWindowTest, TheRunsAreListedNewestFirst) {
  TwoRuns();
  // A damaged file is listed too, to be seen and deleted.
  ASSERT_TRUE(scantest::WriteFile(HistoryFolder() + "/20000101T000000.000000Z-0000.run",
                                  "vantor-run\t1\nkind\tscan\n"));
  ASSERT_NE(OpenHistory(), nullptr);
  const std::vector<std::vector<std::string>> rows = RunListRows();
  ASSERT_EQ(rows.size(), 3u);
  // MatchesRegex must match the whole cell, so the start is a date, a time to the second and an
  // offset from UTC, with nothing after it.
  const std::string started =
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{2}:[0-9]{2}";
  EXPECT_THAT(rows[0][0], MatchesRegex(started));
  // The start time differs from test to test and is checked by its form above; the other columns
  // are compared from the second on. The duration pattern accepts 0:00:00 to 0:09:59, so a slow
  // machine does not matter.
  EXPECT_THAT(
      std::vector<std::string>(rows[0].begin() + 1, rows[0].end()),
      ElementsAre("Scan run", "the main window", tree_ / "a", MatchesRegex("0:0[0-9]:[0-9]{2}"),
                  "0", "0", "0",
                  "could not start: Could not start the scanner: No such file or directory"));
  EXPECT_THAT(rows[1][0], MatchesRegex(started));
  EXPECT_THAT(std::vector<std::string>(rows[1].begin() + 1, rows[1].end()),
              ElementsAre("Scan run", "the main window", tree_ / "a",
                          MatchesRegex("0:0[0-9]:[0-9]{2}"), "4", "3", "0", "finished"));
  // A record that cannot be read has no start to show, so its file name stands in the first
  // column. It comes last, below the two runs just made.
  EXPECT_EQ(rows[2][0], "20000101T000000.000000Z-0000.run");
  EXPECT_THAT(rows[2].back(), StartsWith("unreadable: "));
}

TEST_F(HistoryWindowTest, ARunSelectedShowsItsFindingsAsTheResultsShowedThem) {
  TwoRuns();
  // Taken before the history opens. The second run could not start and added no rows, so these are
  // still the rows of the first scan.
  const std::string results = scantest::Outline(scantest::ResultRows());
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(1);
  EXPECT_EQ(FindingsShown(), results);
  EXPECT_TRUE(gtk_widget_get_sensitive(HistoryLoadButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(HistoryExportButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(HistoryDeleteButton));
  // A run without findings has nothing to load.
  SelectRun(0);
  EXPECT_EQ(FindingsShown(), "");
  EXPECT_FALSE(gtk_widget_get_sensitive(HistoryLoadButton));
  // Export does not depend on findings: a run that could not start can still be exported, though
  // not loaded.
  EXPECT_TRUE(gtk_widget_get_sensitive(HistoryExportButton));
}

TEST_F(HistoryWindowTest, DeleteAsksAndRemovesThatRecordOnly) {
  TwoRuns();
  // ids[0] belongs to the newest run. Row 1 is the one deleted, so ids[0] is what must be left.
  const std::vector<std::string> ids = RunIds();
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(1);
  // The answer is set up before the click, because the question comes up while the click is
  // handled.
  AnswerQuestion(GTK_RESPONSE_CANCEL);
  gtk_button_clicked(GTK_BUTTON(HistoryDeleteButton));
  guitest::Drain();
  EXPECT_EQ(RunIds(), ids);
  EXPECT_EQ(RunListRows().size(), 2u);
  // Row 1 is still selected after Cancel, so the second click needs no new selection.
  AnswerQuestion(GTK_RESPONSE_ACCEPT);
  gtk_button_clicked(GTK_BUTTON(HistoryDeleteButton));
  guitest::Drain();
  EXPECT_THAT(RunIds(), ElementsAre(ids[0]));
  ASSERT_EQ(RunListRows().size(), 1u);
  EXPECT_THAT(RunListRows()[0].back(), StartsWith("could not start"));
  EXPECT_EQ(HistoryMessageText(), "The record of the run was deleted.");
}

// A run's findings come back into the results when their files are still
// there, and can be acted on as if just found: here a cure run over them.
TEST_F(HistoryWindowTest, LoadingARunBringsBackTheFindingsWhoseFilesAreThere) {
  TwoRuns();
  // The results must be empty first; otherwise rows left from the scan could pass for loaded ones.
  gtk_button_clicked(GTK_BUTTON(ClearListButton));
  guitest::Drain();
  ASSERT_EQ(unlink((tree_ / "a/e2.com").c_str()), 0);
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(1);
  gtk_button_clicked(GTK_BUTTON(HistoryLoadButton));
  guitest::Drain();
  // Findings are counted here by their top rows: e1.com and x.zip make 2, with m.exe not counted
  // apart from its archive. e2.com is the 1 file that is gone.
  EXPECT_EQ(HistoryMessageText(),
            "2 findings loaded into the results. 1 file of the run is no longer there.");
  EXPECT_EQ(
      scantest::Outline(scantest::ResultRows()),
      tree_ / "a/e1.com|infected with Vt.Gui.Plain\n" + tree_ /
                                                            "a/x.zip|archive ZIP\n"
                                                            "  m.exe|infected with Vt.Gui.Other\n");
  // This is 2 before a row is ticked, so it is not the number of ticked rows.
  EXPECT_EQ(SelectionNumber, 2u);
  EXPECT_TRUE(gtk_widget_get_sensitive(SelectAllButton));
  ToggleRow(0);
  gtk_button_clicked(GTK_BUTTON(CureButton));
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  // Only row 0 was ticked, so the scanner's list has that one path and not the archive loaded with
  // it.
  EXPECT_EQ(LastRun().list, tree_ / "a/e1.com\n");
  EXPECT_EQ(scantest::ResultRows()[0].status, "cured!");
}

TEST_F(HistoryWindowTest, NothingIsLoadedWhileAScanRuns) {
  TwoRuns();
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(1);
  // New files for a second scan; with the delay set below, the scan is still running when Load is
  // pressed.
  Tree("file c/one \"one\"\nfile c/two \"two\"\n");
  SetTargets({tree_ / "c"});
  ScannerDelay(300);
  ASSERT_TRUE(StartAndWaitUntilScanning());
  const std::string before = scantest::Outline(scantest::ResultRows());
  gtk_button_clicked(GTK_BUTTON(HistoryLoadButton));
  guitest::Drain();
  EXPECT_EQ(HistoryMessageText(), "The findings can be loaded once the scan has ended.");
  EXPECT_EQ(scantest::Outline(scantest::ResultRows()), before);
  // Lets the scan come to its end before the fixture is taken down.
  ASSERT_TRUE(WaitForReset());
}

TEST_F(HistoryWindowTest, ARunThatEndsShowsInTheOpenWindow) {
  Tree(kFindings);
  ASSERT_NE(OpenHistory(), nullptr);
  EXPECT_TRUE(RunListRows().empty());
  SetTargets({tree_ / "a/e1.com"});
  ASSERT_TRUE(ScanToEnd());
  guitest::Drain();
  ASSERT_EQ(RunListRows().size(), 1u);
  // Column 5 is the number of objects checked, the one that reads 4 for the scan in TwoRuns; here
  // the only target is e1.com.
  EXPECT_EQ(RunListRows()[0][5], "1");
}

TEST_F(HistoryWindowTest, OpeningItAgainBringsTheSameWindowToTheFront) {
  GtkWidget* first = OpenHistory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenHistory(), first);
  // The button is looked up in the interface tree that the window was built from.
  gtk_button_clicked(
      GTK_BUTTON(glade_xml_get_widget(glade_get_widget_tree(first), "HistoryCloseButton")));
  guitest::Drain();
  // Closing resets the global pointer, so the next opening builds a new window instead of raising
  // one that is gone.
  EXPECT_EQ(HistoryWindow, nullptr);
  EXPECT_NE(OpenHistory(), nullptr);
}

TEST_F(HistoryWindowTest, TheNumberOfRunsKeptIsTheUsersSetting) {
  // Set before the window opens, because the spin button takes its value from the setting at that
  // time.
  TheProgramSettings().Set(ProgramKeys::kHistoryLimit, 7);
  ASSERT_NE(OpenHistory(), nullptr);
  EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(HistoryKeepRuns)), 7);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(HistoryKeepRuns), 25);
  guitest::Drain();
  // A second object reads the file afresh: this shows that 25 was written to disk at once, without
  // a button to confirm it, and not just kept in memory.
  ProgramSettings saved(TheProgramSettings().File());
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.Get(ProgramKeys::kHistoryLimit), 25);
}

}  // namespace
}  // namespace historytest
