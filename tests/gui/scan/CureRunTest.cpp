// Cure runs and rescans: the report updates existing rows only, and one
// object is one row however it is named.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ScanWindow.h"
#include "app/StartControls.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"

namespace scantest {
namespace {

class CureRunTest : public ScanWindowTest {
 protected:
  // A first scan that finds two files and an archive member.
  void ScanFindings() {
    WriteFile(tree_ / "e1.com", "1");
    WriteFile(tree_ / "e2.com", "2");
    WriteFile(tree_ / "arch.zip", "3");
    UseReport(tree_ / "e1.com infected with A\n" + tree_ / "e2.com infected with B\n" +
              tree_ / "arch.zip - archive ZIP\n" + ">m.exe infected with C\n");
    SetTargets({tree_.path()});
    ASSERT_TRUE(ScanToEnd());
    ASSERT_EQ(ResultRows().size(), 3u);
  }

  void Cure() {
    gtk_button_clicked(GTK_BUTTON(CureButton));
    ASSERT_TRUE(WaitForReset());
    guitest::Drain();
  }
};

TEST_F(CureRunTest, ACureRunChangesStatusesAndAddsNoRows) {
  ScanFindings();
  ToggleRow(0);
  ToggleRow(2);
  UseReport(tree_ / "e1.com infected with A - cured!\n" + tree_ / "arch.zip - archive ZIP\n" +
            ">m.exe infected with C\n" + ">n.exe infected with D\n" +
            tree_ / "new.com infected with E\n");
  Cure();
  EXPECT_EQ(ScannerArgs().at(1), "-cu");
  EXPECT_EQ(ScannerList(), tree_ / "e1.com\n" + tree_ / "arch.zip\n");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "e1.com|infected with A\n" +
                                       tree_ / "e2.com|infected with B\n" +
                                       tree_ /
                                           "arch.zip|archive ZIP : incurable\n"
                                           "  m.exe|infected with C\n");
  EXPECT_FALSE(Cureing);
  EXPECT_EQ(SelectionNumber, 3u);
  // "cured!" stands after the finding: the path for the status is the
  // text before it, which names no row.
  UseReport(tree_ / "e1.com - cured!\n");
  Cure();
  EXPECT_EQ(ResultRows()[0].status, "cured!");
  // The next Start is a normal scan again.
  UseReport("");
  ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(ScannerArgs().at(1), "-fl");
}

TEST_F(CureRunTest, CureWithNothingTickedStartsNothing) {
  ScanFindings();
  unlink((log_ / "args").c_str());
  const auto before = ProgramTempFiles();
  gtk_button_clicked(GTK_BUTTON(CureButton));
  guitest::Drain();
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(Cureing);
  EXPECT_FALSE(StartActive());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(Exists(log_ / "args"));
  EXPECT_EQ(ProgramTempFiles(), before);
}

TEST_F(CureRunTest, ARowWhoseFileIsGoneIsCuredUnderItsCanonicalName) {
  ScanFindings();
  ToggleRow(1);
  unlink((tree_ / "e2.com").c_str());
  UseReport(tree_ / "e2.com - deleted!\n");
  Cure();
  EXPECT_EQ(ScannerList(), tree_ / "e2.com\n");
  EXPECT_EQ(ResultRows()[1].status, "deleted!");
}

TEST_F(CureRunTest, ASecondScanUpdatesRowsInsteadOfAddingThem) {
  ScanFindings();
  UseReport(tree_ / "e1.com infected with A2\n" + tree_ / "arch.zip - archive RAR\n" +
            ">x.exe infected with X\n");
  ASSERT_TRUE(ScanToEnd());
  // The archive's row only gets the new status; its new member is dropped.
  EXPECT_EQ(Outline(ResultRows()), tree_ / "e1.com|infected with A2\n" +
                                       tree_ / "e2.com|infected with B\n" +
                                       tree_ /
                                           "arch.zip|archive RAR\n"
                                           "  m.exe|infected with C\n");
  EXPECT_EQ(SelectionNumber, 3u);
  EXPECT_EQ(ResultListPush(tree_ / "e1.com"), 0);
}

TEST_F(CureRunTest, RelativeAndAbsoluteNamesOfOneFileAreOneRow) {
  mkdir((tree_ / "sub").c_str(), 0755);
  WriteFile(tree_ / "sub/x.com", "x");
  UseReport("sub/x.com infected with A\n" + tree_ / "sub/x.com infected with B\n" +
            tree_ / "sub/X.com infected with C\n");
  SetTargets({tree_.path()});
  ASSERT_TRUE(ScanToEnd());
  // Letter case makes another object.
  EXPECT_EQ(Outline(ResultRows()),
            "sub/x.com|infected with B\n" + tree_ / "sub/X.com|infected with C\n");
}

}  // namespace
}  // namespace scantest
