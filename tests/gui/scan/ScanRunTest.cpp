// Scan runs through the window: start, the scanner's command line and
// files, the report's effects, the end-of-run reset, and the cases where
// nothing is started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "ScanWindow.h"
#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/ReportChannel.h"
#include "scan/ScanRun.h"
#include "targets/FileList.h"
#include "tests/gui/GuiTestSupport.h"
#include "widgets/Shell.h"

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
  Tree("file clean.txt \"" + std::string(100, 'c') +
       "\"\n"
       "file eicar.com \"head \" sig:Vt.Gui.Plain \" tail\"\n"
       "file @a \"a \" sig:Vt.Gui.Plain\n"
       "file @b \"b \" sig:Vt.Gui.Other\n"
       "file @c \"c \" sig:Vt.Gui.Stubborn\n"
       "archive zip @inner.zip @a=a.exe @b=b.exe\n"
       "archive zip outer.zip @inner.zip=inner.zip @c=c.exe\n"
       "file sub/other.bin \"" +
       std::string(50, 'o') + "\"\n");
  const std::string t = tree_.path();
  SetTargets({t});

  std::string out, err;
  {
    CaptureFd capturedOut(1), capturedErr(2);
    ASSERT_TRUE(ScanToEnd());
    out = capturedOut.Text();
    err = capturedErr.Text();
  }

  // What the scanner was given, and the command line on standard error.
  const ScannerRun run = LastRun();
  ASSERT_EQ(run.argv.size(), 4u);
  EXPECT_EQ(run.argv[0], "vantor");
  EXPECT_EQ(run.argv[1], "-fl");
  ASSERT_EQ(run.argv[2].rfind("-@+/tmp/vantor_scanner.", 0), 0u) << run.argv[2];
  ASSERT_EQ(run.argv[3].rfind("-ini=/tmp/vantor_conf.", 0), 0u) << run.argv[3];
  const std::string listFile = run.argv[2].substr(3), confFile = run.argv[3].substr(5);
  EXPECT_NE(err.find(std::string(VT_STANDIN_SCANNER) + " vantor -fl -@+" + listFile +
                     " -ini=" + confFile + "\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(run.list, t + "\n");
  // The four sections of a scanner configuration, with the base it used.
  for (const char* section : {"[Version]", "[GUI]", "[Scanner]", "[Updater]"})
    EXPECT_NE(run.ini.find(section), std::string::npos) << section << "\n" << run.ini;
  EXPECT_NE(run.ini.find(bases_ / "*.vdb"), std::string::npos) << run.ini;

  // Every result line is echoed; information and summary lines are not.
  EXPECT_EQ(out, t + "/clean.txt  : Ok\n" +                               //
                     t + "/eicar.com  : infected with Vt.Gui.Plain\n" +   //
                     t + "/outer.zip  : archive ZIP\n" +                  //
                     ">" + t + "/outer.zip/inner.zip  : archive ZIP\n" +  //
                     ">>" + t + "/outer.zip/inner.zip/a.exe  : infected with Vt.Gui.Plain\n" +
                     ">>" + t + "/outer.zip/inner.zip/b.exe  : infected with Vt.Gui.Other\n" + ">" +
                     t + "/outer.zip/c.exe  : infected with Vt.Gui.Stubborn\n" +  //
                     t + "/sub/other.bin  : Ok\n");

  // One top-level row per object, members nested under their containers.
  EXPECT_EQ(Outline(ResultRows()), t + "/eicar.com|infected with Vt.Gui.Plain\n" + t +
                                       "/outer.zip|archive ZIP\n"
                                       "  inner.zip|archive ZIP\n"
                                       "    a.exe|infected with Vt.Gui.Plain\n"
                                       "    b.exe|infected with Vt.Gui.Other\n"
                                       "  c.exe|infected with Vt.Gui.Stubborn\n");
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
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 10);
  EXPECT_EQ(getMainConf().GetValueS("EngineVersion"), "4.2 window test");
  EXPECT_NE(getMainConf().GetValueS("ShellVersion").find("stand-in"), std::string::npos);

  // Every byte was named by the report: the bar came to full.
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(ProgressBar)), 1.0);

  // The reset: files gone, controls back, the run's end told, no pipe left.
  EXPECT_FALSE(Exists(listFile));
  EXPECT_FALSE(Exists(confFile));
  EXPECT_TRUE(ScanListFile.empty());
  EXPECT_TRUE(ScanConfFile.empty());
  ExpectStartControlsBack();
  EXPECT_TRUE(gtk_widget_get_sensitive(CureButton));
  EXPECT_TRUE(gtk_widget_get_sensitive(ScanSubDirs));
  EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(GetFileView())));
  EXPECT_THAT(StatusBarText(),
              RunEndLine("Scan finished: 8 objects checked, 4 detections, 0 not checked"));
  EXPECT_EQ(TheScanRun().Channel().OpenCount(), 0);
}

TEST_F(ScanRunTest, WhileRunningTheWindowShowsStopAndTheCurrentObject) {
  Tree("file a.txt \"a\"\nfile b.txt \"b\"\nfile c.txt \"c\"\n");
  // One object a while: the window can be watched between the lines.
  ScannerDelay(700);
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
  const std::string expected = "\t" + tree_ / "b.txt ";
  EXPECT_TRUE(
      guitest::WaitFor([&] { return StatusBarText() == expected; }, std::chrono::seconds(20)))
      << StatusBarText();
  EXPECT_NE(ScannerPid, 0);
  // One message of the report is kept, not one per line.
  EXPECT_EQ(g_slist_length(GTK_STATUSBAR(sb_label)->messages), 1u);
  EXPECT_EQ(MostStatusMessages(), 1u);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"\t" + tree_ / "a.txt ", expected}));

  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), FALSE);
  ASSERT_TRUE(WaitForReset());
  EXPECT_FALSE(StartActive());
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_TRUE(gtk_widget_get_sensitive(StartButton));
  EXPECT_THAT(StatusBarText(), ::testing::StartsWith("Scan stopped: "));
}

TEST_F(ScanRunTest, TheListFileHoldsTheTargetsWithoutNeighbouringRepeats) {
  Tree("file a \"a\"\nfile b \"b\"\nfile c \"c\"\n");
  const std::string a = tree_ / "a", b = tree_ / "b", c = tree_ / "c";
  SetTargets({a, a, b, a, c, c, c, tree_ / "off"},
             {true, true, true, true, true, true, true, false});
  std::string out;
  {
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    out = captured.Text();
  }
  EXPECT_EQ(LastRun().list, a + "\n" + b + "\n" + a + "\n" + c + "\n");
  EXPECT_TRUE(ScanTargets == std::deque<std::string>({a, b, a, c}));
  // The scanner went through them in that order.
  EXPECT_EQ(out, a + "  : Ok\n" + b + "  : Ok\n" + a + "  : Ok\n" + c + "  : Ok\n");
}

TEST_F(ScanRunTest, NoTickedTargetStartsNothing) {
  SetTargets({tree_ / "a", tree_ / "b"}, {false, false});
  const auto before = ProgramTempFiles();
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  // The start handler made and removed its files before it returned.
  EXPECT_EQ(ProgramTempFiles(), before);
  guitest::Drain();
  EXPECT_EQ(ScannerPid, 0);
  EXPECT_FALSE(StartActive());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_EQ(StartLabel(), "Start");
  EXPECT_TRUE(ScanListFile.empty());
  EXPECT_TRUE(ScanConfFile.empty());
  // Give a scanner that was started by mistake the time to show itself.
  EXPECT_FALSE(guitest::WaitFor([this] { return Exists(log_ / "scanner.log"); },
                                std::chrono::milliseconds(1500)));
}

TEST_F(ScanRunTest, TheToolbarToggleStartsTheSameScan) {
  Tree("file a.com \"x \" sig:Vt.Gui.Plain\n");
  SetTargets({tree_.path()});
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1), TRUE);
  EXPECT_TRUE(StartActive());
  EXPECT_NE(ScannerPid, 0);
  ASSERT_TRUE(WaitForReset());
  EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(StartButton1)));
  EXPECT_FALSE(StartActive());
  EXPECT_EQ(LastRun().argv.at(1), "-fl");
  EXPECT_EQ(Outline(ResultRows()), tree_ / "a.com|infected with Vt.Gui.Plain\n");
}

// A scan whose target list names what is not there: the scanner says so,
// and the window still comes back.
TEST_F(ScanRunTest, AMissingTargetIsReportedAndTheRunEnds) {
  SetTargets({tree_ / "missing"});
  std::string out;
  {
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    out = captured.Text();
  }
  EXPECT_EQ(out, tree_ / "missing  : cannot get file attributes with error: " +
                     std::strerror(ENOENT) + "\n");
  EXPECT_TRUE(ResultRows().empty());
  EXPECT_EQ(StartLabel(), "Start");
}

// After a run that read the pipe empty the scanner's lines gather for a
// moment, but never for so long that a fast scanner could fill half of the
// pipe meanwhile and have to wait for the window.
TEST(ReportChannelGather, EndsBeforeAFastScannerCouldFillHalfThePipe) {
  struct Case {
    long pipeBytes;
    guint millis;
  };
  const Case cases[] = {
      {1024 * 1024, 40},       // what a scan run asks the system for
      {64 * 1024, 2},          // the system's default, when it refuses more
      {16 * 1024 * 1024, 40},  // a larger pipe does not hold the lines back longer
      {4096, 1},
      {-1, 1},  // not a pipe
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReportChannel::GatherMillisFor(c.pipeBytes), c.millis) << c.pipeBytes << " bytes";
}

}  // namespace
}  // namespace scantest
