// Scan runs through the window: start, the scanner's command line and
// files, the report's effects, the end-of-run reset, and the cases where
// nothing is started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <set>

#include "ScanWindow.h"
#include "app/Shell.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/ReportChannel.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"

namespace scantest {
namespace {

class ScanRunTest : public ScanWindowTest {};

std::string IconOfRow(GtkTreeIter* iter) {
  GtkTreeViewColumn* column = gtk_tree_view_get_column(GetResultTreeView(), 0);
  gtk_tree_view_column_cell_set_cell_data(column, GTK_TREE_MODEL(ResultStore), iter, FALSE, FALSE);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
  std::string id;
  for (GList* l = cells; l; l = l->next) {
    if (!GTK_IS_CELL_RENDERER_PIXBUF(l->data)) continue;
    gchar* stock = nullptr;
    g_object_get(l->data, "stock-id", &stock, nullptr);
    id = stock ? stock : "";
    g_free(stock);
  }
  g_list_free(cells);
  return id;
}

TEST_F(ScanRunTest, ANormalScanShowsTheReportAndResetsTheWindow) {
  WriteFile(tree_ / "clean.txt", std::string(100, 'c'));
  WriteFile(tree_ / "eicar.com", std::string(68, 'e'));
  WriteFile(tree_ / "outer.zip", std::string(500, 'z'));
  mkdir((tree_ / "sub").c_str(), 0755);
  WriteFile(tree_ / "sub/other.bin", std::string(50, 'o'));
  const std::string t = tree_.path();
  UseReport("Engine version: 4.2 test\n" +                      //
            t + "/clean.txt - Ok\n" +                           //
            t + "/eicar.com infected with EICAR-Test-File\n" +  //
            t + "/outer.zip - archive ZIP\n" +                  //
            ">inner.zip - archive ZIP\n" +                      //
            ">>a.exe infected with Virus.A\n" +                 //
            ">>b.exe infected with Virus.B\n" +                 //
            ">c.exe infected with Virus.C\n" +                  //
            t + "/sub/other.bin - Ok\n" +                       //
            "Total virus records: 1234\n");
  SetTargets({t});
  const auto before = ProgramTempFiles();

  std::string out, err;
  {
    CaptureFd capturedOut(1), capturedErr(2);
    ASSERT_TRUE(ScanToEnd());
    out = capturedOut.Text();
    err = capturedErr.Text();
  }

  // What the scanner was given, and the command line on standard error.
  // (A script sees its own path in place of the argument "vantor", which
  // the echo shows.)
  const auto args = ScannerArgs();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[1], "-fl");
  ASSERT_EQ(args[2].rfind("-@+/tmp/vantor_scanner.", 0), 0u) << args[2];
  ASSERT_EQ(args[3].rfind("-ini=/tmp/vantor_conf.", 0), 0u) << args[3];
  const std::string listFile = args[2].substr(3), confFile = args[3].substr(5);
  EXPECT_NE(err.find(std::string(VT_REPLAY_SCANNER) + " vantor -fl -@+" + listFile +
                     " -ini=" + confFile + "\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(ScannerList(), t + "\n");
  EXPECT_NE(ReadFile(log_ / "conf").find("[Scanner]"), std::string::npos);

  // Every result line is echoed; information lines are not.
  EXPECT_EQ(out, t + "/clean.txt  : Ok\n" + t + "/eicar.com  : infected with EICAR-Test-File\n" +
                     t + "/outer.zip  : archive ZIP\n" + ">inner.zip  : archive ZIP\n" +
                     ">>a.exe  : infected with Virus.A\n" + ">>b.exe  : infected with Virus.B\n" +
                     ">c.exe  : infected with Virus.C\n" + t + "/sub/other.bin  : Ok\n");

  // One top-level row per object, members nested under their containers.
  EXPECT_EQ(Outline(ResultRows()), t + "/eicar.com|infected with EICAR-Test-File\n" + t +
                                       "/outer.zip|archive ZIP\n"
                                       "  inner.zip|archive ZIP\n"
                                       "    a.exe|infected with Virus.A\n"
                                       "    b.exe|infected with Virus.B\n"
                                       "  c.exe|infected with Virus.C\n");
  EXPECT_EQ(SelectionNumber, 2u);
  GtkTreeIter first, second;
  ASSERT_TRUE(gtk_tree_model_get_iter_first(GTK_TREE_MODEL(ResultStore), &first));
  second = first;
  ASSERT_TRUE(gtk_tree_model_iter_next(GTK_TREE_MODEL(ResultStore), &second));
  EXPECT_EQ(IconOfRow(&first), "binary_xpm_et");
  EXPECT_EQ(IconOfRow(&second), "tar_xpm_et");
  EXPECT_TRUE(gtk_widget_get_sensitive(SelectAllButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(ClearListButton));

  // The scanner's information is kept as settings.
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 1234);
  EXPECT_EQ(getMainConf().GetValueS("EngineVersion"), "4.2 test");

  // Every byte was named by the report: the bar came to full.
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(ProgressBar)), 1.0);

  // The reset: files gone, controls back, status bar empty, no pipe left.
  EXPECT_FALSE(Exists(listFile));
  EXPECT_FALSE(Exists(confFile));
  EXPECT_EQ(ProgramTempFiles(), before);
  EXPECT_TRUE(ScanListFile.empty());
  EXPECT_TRUE(ScanConfFile.empty());
  EXPECT_FALSE(StartActive());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton1));
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_FALSE(gtk_widget_get_visible(ProgressBar));
  EXPECT_TRUE(gtk_widget_get_sensitive(CureButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScanSubDirs));
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(GetFileView())));
  EXPECT_EQ(StatusBarText(), "");
  EXPECT_EQ(OpenReportChannels(), 0);
}

TEST_F(ScanRunTest, WhileRunningTheWindowShowsStopAndTheCurrentObject) {
  WriteFile(tree_ / "a.txt", "a");
  UseReport(tree_ / "a.txt - Ok\n" + tree_ / "b.txt - Ok\n", /*hold=*/true);
  SetTargets({tree_.path()});
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  EXPECT_NE(ScannerPid, 0);
  EXPECT_EQ(StartLabel(), "Stop");
  EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_TRUE(gtk_widget_get_visible(ProgressBar));
  EXPECT_FALSE(gtk_widget_get_sensitive(CureButton));
  EXPECT_FALSE(gtk_widget_get_sensitive(ScanSubDirs));
  EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(GetFileView())));
  EXPECT_TRUE(Exists(ScanListFile));
  EXPECT_TRUE(Exists(ScanConfFile));
  ASSERT_TRUE(WaitForHolding());
  const std::string expected = "\t" + tree_ / "b.txt ";
  EXPECT_TRUE(guitest::WaitFor([&] { return StatusBarText() == expected; })) << StatusBarText();
  // One message of the report is kept, not one per line.
  EXPECT_EQ(g_slist_length(GTK_STATUSBAR(sb_label)->messages), 1u);

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  ASSERT_TRUE(WaitForReset());
  EXPECT_FALSE(StartActive());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
}

TEST_F(ScanRunTest, TheListFileHoldsTheTargetsWithoutNeighbouringRepeats) {
  UseReport("");
  const std::string a = tree_ / "a", b = tree_ / "b", c = tree_ / "c";
  SetTargets({a, a, b, a, c, c, c, tree_ / "off"},
             {true, true, true, true, true, true, true, false});
  ASSERT_TRUE(ScanToEnd());
  EXPECT_EQ(ScannerList(), a + "\n" + b + "\n" + a + "\n" + c + "\n");
  EXPECT_TRUE(ScanTargets == std::deque<std::string>({a, b, a, c}));
}

TEST_F(ScanRunTest, NoTickedTargetStartsNothing) {
  UseReport("");
  SetTargets({tree_ / "a", tree_ / "b"}, {false, false});
  const auto before = ProgramTempFiles();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  guitest::Drain();
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(Exists(log_ / "args"));
  EXPECT_EQ(ProgramTempFiles(), before);
  EXPECT_FALSE(StartActive());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_TRUE(ScanListFile.empty());
  EXPECT_TRUE(ScanConfFile.empty());
}

TEST_F(ScanRunTest, TheToolbarToggleStartsTheSameScan) {
  UseReport("");
  SetTargets({tree_.path()});
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), TRUE);
  EXPECT_TRUE(StartActive());
  EXPECT_NE(ScannerPid, 0);
  ASSERT_TRUE(WaitForReset());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_FALSE(StartActive());
}

}  // namespace
}  // namespace scantest
