// Exporting a run of the history and the results as they stand, through
// the save chooser, read back as another program reads them.
#include <gmock/gmock.h>

#include "HistoryFixture.h"
#include "history/HistoryWindow.h"
#include "results/ResultActions.h"
#include "tests/gui/GuiTestSupport.h"

namespace historytest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Rows = std::vector<std::vector<std::string>>;

// Names a spreadsheet and a script must both get right: a comma, a quote,
// a byte that is no UTF-8, and UTF-8 that is no ASCII.
constexpr char kOddFindings[] =
    "file \"a/comma, \\\"quoted\\\".com\" \"c \" sig:Vt.Gui.Plain\n"
    "file \"a/bad\\xffbyte.com\" \"b \" sig:Vt.Gui.Plain\n"
    "file \"a/gr\\xc3\\xbc\\xc3\\x9fe.com\" \"g \" sig:Vt.Gui.Other\n"
    "file @m \"m \" sig:Vt.Gui.Other\n"
    "archive zip a/x.zip @m=m.exe\n";

class ExportTest : public HistoryTest {
 protected:
  // Exports the run selected in the History window to `name`.
  void ExportSelected(const std::string& name) {
    guitest::AnswerChooser(name);
    gtk_button_clicked(GTK_BUTTON(HistoryExportButton));
    guitest::Drain();
  }
  Rows Expected() {
    const std::string a = tree_ / "a/";
    return {{"Row", "Parent", "Level", "Name", "Status", "Name bytes"},
            {"1", "", "0",
             a + "bad\xef\xbf\xbd"
                 "byte.com",
             "infected with Vt.Gui.Plain", a + "bad\\xFFbyte.com"},
            {"2", "", "0", a + "comma, \"quoted\".com", "infected with Vt.Gui.Plain",
             a + "comma, \"quoted\".com"},
            {"3", "", "0",
             a + "gr\xc3\xbc\xc3\x9f"
                 "e.com",
             "infected with Vt.Gui.Other", a + "gr\\xC3\\xBC\\xC3\\x9Fe.com"},
            {"4", "", "0", a + "x.zip", "archive ZIP", a + "x.zip"},
            {"5", "4", "1", "m.exe", "infected with Vt.Gui.Other", "m.exe"}};
  }
};

TEST_F(ExportTest, ARunExportsAsCsvThatAnotherProgramReadsBackRowForRow) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  const std::string record = HistoryFolder() + "/" + RunIds().at(0);
  const std::string before = scantest::ReadFile(record);
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(0);
  const std::string csv = home_ / "run.csv";
  ExportSelected(csv);
  EXPECT_EQ(CsvRowsByPython(csv), Expected());
  EXPECT_EQ(HistoryMessageText(), "The run was saved as " + csv + ".");
  // Exporting only reads the run.
  EXPECT_EQ(scantest::ReadFile(record), before);
}

TEST_F(ExportTest, TheChooserProposesANameInTheHomeAfterTheRunsStart) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(0);
  std::string proposed;
  guitest::AnswerNextDialog([&proposed](GtkDialog* dialog) {
    // The chooser takes the name over once it has read its folder.
    guitest::WaitFor([&] {
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      proposed = name ? name : "";
      g_free(name);
      return !proposed.empty();
    });
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
  });
  gtk_button_clicked(GTK_BUTTON(HistoryExportButton));
  guitest::Drain();
  EXPECT_THAT(proposed, ::testing::MatchesRegex(home_ / "vantor-run-[0-9]{8}-[0-9]{6}\\.csv"));
  EXPECT_EQ(HistoryMessageText(), "");
}

TEST_F(ExportTest, ANameNotEndingInCsvGetsTheTextReport) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(0);
  const std::string text = home_ / "run.txt";
  ExportSelected(text);
  const std::string report = scantest::ReadFile(text);
  EXPECT_THAT(report, StartsWith("Scan run\nStarted: "));
  EXPECT_THAT(report, HasSubstr("Detections: 4\n"));
  EXPECT_THAT(report, HasSubstr("Findings:\n"));
  EXPECT_THAT(report, HasSubstr("  m.exe\tinfected with Vt.Gui.Other\n"));
  EXPECT_THAT(report, HasSubstr(tree_ / "a/bad\\xFFbyte.com\tinfected with Vt.Gui.Plain\n"));
}

// The results export as they stand now: after a cure, with the cure's
// statuses, and every row, whichever run found it.
TEST_F(ExportTest, TheResultsExportAsTheyStand) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  ToggleRow(3);
  gtk_button_clicked(GTK_BUTTON(CureButton));
  ASSERT_TRUE(WaitForReset());
  guitest::Drain();
  const std::string csv = home_ / "results.CSV";
  guitest::AnswerChooser(csv);
  Activate("ExportResultsItem");
  Rows expected = Expected();
  expected[4][4] = "archive ZIP : incurable";
  EXPECT_EQ(CsvRowsByPython(csv), expected);
  EXPECT_EQ(StatusBarText(), "The results were saved as " + csv + ".");
}

TEST_F(ExportTest, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(0);
  const std::string csv = home_ / "old.csv";
  ASSERT_TRUE(scantest::WriteFile(csv, "keep me\n"));
  guitest::AnswerChooser(csv);
  std::string question;
  AnswerQuestion(GTK_RESPONSE_CANCEL, &question);
  gtk_button_clicked(GTK_BUTTON(HistoryExportButton));
  guitest::Drain();
  EXPECT_EQ(question, "“" + csv + "” is there already. Replace it?");
  EXPECT_EQ(scantest::ReadFile(csv), "keep me\n");

  guitest::AnswerChooser(csv);
  AnswerQuestion(GTK_RESPONSE_ACCEPT);
  gtk_button_clicked(GTK_BUTTON(HistoryExportButton));
  guitest::Drain();
  EXPECT_EQ(CsvRowsByPython(csv), Expected());
}

TEST_F(ExportTest, ARecordOfTheHistoryIsNeverOverwritten) {
  Tree(kOddFindings);
  SetTargets({tree_ / "a"});
  ASSERT_TRUE(ScanToEnd());
  ASSERT_NE(OpenHistory(), nullptr);
  SelectRun(0);
  // The record's copy outside the history is a record all the same.
  const std::string copy = home_ / "copy.run";
  const std::string record = scantest::ReadFile(HistoryFolder() + "/" + RunIds().at(0));
  ASSERT_TRUE(scantest::WriteFile(copy, record));
  guitest::AnswerChooser(copy);
  AnswerQuestion(GTK_RESPONSE_ACCEPT);
  gtk_button_clicked(GTK_BUTTON(HistoryExportButton));
  guitest::Drain();
  EXPECT_EQ(scantest::ReadFile(copy), record);
  EXPECT_EQ(HistoryMessageText(), copy + " is a run record of the history; it is not overwritten.");
}

}  // namespace
}  // namespace historytest
