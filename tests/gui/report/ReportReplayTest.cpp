// The report parser in the window: what the scanner writes through the
// scan pipe, from real scans of fixture trees and from crafted reports
// that the scanner replays byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "app/StartControls.h"
#include "config/ConfHolder.h"
#include "config/InstallPaths.h"
#include "report/ReportReader.h"
#include "results/ResultActions.h"
#include "results/ResultTree.h"
#include "scan/Progress.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"
#include "widgets/Shell.h"

namespace scantest {
namespace {

class ReportReplayTest : public ScanWindowTest {
 protected:
  // Runs the scanner over the tree, its report going where `out` says.
  void ScanTree(std::string* out = nullptr) {
    SetTargets({tree_.path()});
    CaptureFd captured(1);
    ASSERT_TRUE(ScanToEnd());
    if (out) *out = captured.Text();
  }
};

TEST_F(ReportReplayTest, SplitEmptyNulAndUnfinishedLinesComeThroughWhole) {
  const std::string longName = tree_ / (std::string(300, 'n') + ".com");
  std::string report = "\n\n" + longName + " infected with Long\n";  // longer than one read
  report += std::string("bad\0name - Ok\n", 14);
  report += "\n" + tree_ / "e.com infected with Tail";  // no final newline
  Replay(report);
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(out, longName + "  : infected with Long\n" + std::string("bad\0name  : Ok\n", 15) +
                     tree_ / "e.com  : infected with Tail\n");
  EXPECT_EQ(Outline(ResultRows()),
            longName + "|infected with Long\n" + tree_ / "e.com|infected with Tail\n");

  // The unfinished line was handled at the end of its own run, not joined
  // to the next run's first line.
  Replay(tree_ / "f.com infected with Next\n");
  ScanTree();
  EXPECT_EQ(ResultRows().size(), 3u);
  EXPECT_EQ(ResultRows()[2].name, tree_ / "f.com");
}

TEST_F(ReportReplayTest, FoldersNamedLikePhrasesDoNotHideDetections) {
  std::string description;
  for (const char* dir : {"archive", "Ok", "my archive", "skipped"})
    description += std::string("file \"") + dir + "/eicar.com\" \"x \" sig:Vt.Gui.Plain\n";
  description += "file Ok/clean.txt \"clean\"\n";
  Tree(description);
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(Outline(ResultRows()), tree_ / "Ok/eicar.com|infected with Vt.Gui.Plain\n" +
                                       tree_ / "archive/eicar.com|infected with Vt.Gui.Plain\n" +
                                       tree_ / "my archive/eicar.com|infected with Vt.Gui.Plain\n" +
                                       tree_ / "skipped/eicar.com|infected with Vt.Gui.Plain\n");
  EXPECT_NE(out.find(tree_ / "Ok/clean.txt  : Ok\n"), std::string::npos) << out;
}

TEST_F(ReportReplayTest, FileNamesThatHoldAVerdictDoNotHideDetections) {
  // Names in which the scanner's own separator and a phrase stand: only
  // the line's real verdict counts.
  Tree(
      "file \"x - Ok.com\" \"x \" sig:Vt.Gui.Plain\n"
      "file \"w - archive.com\" \"w \" sig:Vt.Gui.Plain\n"
      "file \"d - Ok/v.com\" \"v \" sig:Vt.Gui.Other\n"
      "file \"d - Ok/c.txt\" \"clean\"\n"
      "file \"y - infected with z.txt\" \"clean\"\n");
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(Outline(ResultRows()), tree_ / "d - Ok/v.com|infected with Vt.Gui.Other\n" +
                                       tree_ / "w - archive.com|infected with Vt.Gui.Plain\n" +
                                       tree_ / "x - Ok.com|infected with Vt.Gui.Plain\n");
  EXPECT_EQ(out, tree_ / "d - Ok/c.txt  : Ok\n" +
                     tree_ / "d - Ok/v.com  : infected with Vt.Gui.Other\n" +
                     tree_ / "w - archive.com  : infected with Vt.Gui.Plain\n" +
                     tree_ / "x - Ok.com  : infected with Vt.Gui.Plain\n" +
                     tree_ / "y - infected with z.txt  : Ok\n");
}

TEST_F(ReportReplayTest, PrecedenceDecidesWhatALineDoes) {
  // Every category of finding, as the scanner names them.
  Tree(
      "file p.exe \"p \" sig:Vt.Gui.Heur\n"
      "file m.exe \"m \" sig:Vt.Gui.Variant\n"
      "file d.exe \"d \" sig:Vt.Gui.Dialer\n"
      "file j.exe \"j \" sig:Vt.Gui.Prank\n"
      "file r.exe \"r \" sig:Vt.Gui.Remote\n"
      "file h.exe \"h \" sig:Vt.Gui.Sniffer\n"
      "file a.exe \"a \" sig:Vt.Gui.Banner\n");
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(out, tree_ / "a.exe  : contains an advertising software Vt.Gui.Banner\n" +
                     tree_ / "d.exe  : contains a dialer program Vt.Gui.Dialer\n" +
                     tree_ / "h.exe  : contains an intrusion tool Vt.Gui.Sniffer\n" +
                     tree_ / "j.exe  : contains a joke (hoax) program Vt.Gui.Prank\n" +
                     tree_ / "m.exe  : infected with modification of Vt.Gui.Variant\n" +
                     tree_ / "p.exe  : probably infected with Vt.Gui.Heur\n" +
                     tree_ / "r.exe  : contains a potentially dangerous software Vt.Gui.Remote\n");
  // Every finding gets a row with its own verdict: none is hidden.
  const std::string rows =
      tree_ / "a.exe|contains an advertising software Vt.Gui.Banner\n" +
      tree_ / "d.exe|contains a dialer program Vt.Gui.Dialer\n" +
      tree_ / "h.exe|contains an intrusion tool Vt.Gui.Sniffer\n" +
      tree_ / "j.exe|contains a joke (hoax) program Vt.Gui.Prank\n" +
      tree_ / "m.exe|infected with modification of Vt.Gui.Variant\n" +
      tree_ / "p.exe|probably infected with Vt.Gui.Heur\n" +
      tree_ / "r.exe|contains a potentially dangerous software Vt.Gui.Remote\n";
  EXPECT_EQ(Outline(ResultRows()), rows);
  EXPECT_THAT(StatusBarText(),
              RunEndLine("Scan finished: 7 objects checked, 7 detections, 0 not checked"));
  // Outcomes change the rows' statuses; a packer's name adds nothing.
  Replay(tree_ / "p.exe - read error!\n" + tree_ / "a.exe - ignored!\n" +
         tree_ / "k.exe packed by UPX\n");
  ScanTree();
  EXPECT_EQ(Outline(ResultRows()),
            tree_ / "a.exe|ignored!\n" + tree_ / "d.exe|contains a dialer program Vt.Gui.Dialer\n" +
                tree_ / "h.exe|contains an intrusion tool Vt.Gui.Sniffer\n" +
                tree_ / "j.exe|contains a joke (hoax) program Vt.Gui.Prank\n" +
                tree_ / "m.exe|infected with modification of Vt.Gui.Variant\n" +
                tree_ / "p.exe|read error!\n" +
                tree_ / "r.exe|contains a potentially dangerous software Vt.Gui.Remote\n");
  // The unreadable object is counted as not checked, the ignored one
  // neither way, the packed one as checked.
  EXPECT_THAT(StatusBarText(),
              RunEndLine("Scan finished: 1 object checked, 0 detections, 1 not checked"));
}

TEST_F(ReportReplayTest, ArchiveLinesOfACureRunMarkTheArchiveIncurable) {
  Tree(
      "file @x \"x \" sig:Vt.Gui.Plain\nfile @y \"y \" sig:Vt.Gui.Other\n"
      "archive zip a.zip @x=x.exe\n");
  ScanTree();
  ToggleRow(0);
  // A member that the cure run reports for the first time gets no row.
  Tree(
      "file @x \"x \" sig:Vt.Gui.Plain\nfile @y \"y \" sig:Vt.Gui.Other\n"
      "archive zip a.zip @x=x.exe @y=y.exe\n");
  gtk_button_clicked(GTK_BUTTON(CureButton));
  ASSERT_TRUE(WaitForReset());
  EXPECT_EQ(LastRun().argv.at(1), "-cu");
  EXPECT_EQ(Outline(ResultRows()),
            tree_ / "a.zip|archive ZIP : incurable\n  x.exe|infected with Vt.Gui.Plain\n");
}

TEST_F(ReportReplayTest, ClearWhileAContainerIsOpenGivesItANewRow) {
  Tree(
      "file @x \"x \" sig:Vt.Gui.Plain\nfile @y \"y \" sig:Vt.Gui.Other\n"
      "archive zip a.zip @x=x.exe @y=y.exe\n");
  // Time between the members' lines to press Clear.
  ScannerDelay(800);
  SetTargets({tree_.path()});
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(StartButton), TRUE);
  ASSERT_TRUE(guitest::WaitFor([] { return !ResultRows().empty(); }, std::chrono::seconds(20)));
  ASSERT_EQ(Outline(ResultRows()),
            tree_ / "a.zip|archive ZIP\n  x.exe|infected with Vt.Gui.Plain\n");
  gtk_button_clicked(GTK_BUTTON(ClearListButton));
  EXPECT_TRUE(ResultRows().empty());
  ASSERT_TRUE(WaitForReset());
  EXPECT_EQ(Outline(ResultRows()),
            tree_ / "a.zip|archive ZIP\n  y.exe|infected with Vt.Gui.Other\n");
}

TEST_F(ReportReplayTest, TopLevelObjectsAreAccountedOncePerRunOfLines) {
  Tree("file a zeros:10\nfile b zeros:100\nfile c zeros:1000\n");
  // The walker counts the whole tree; the report names a, b and a again,
  // a file that is not there, and one relative to the working directory
  // "/win/" that is not there either. The last line only shows the bar.
  Replay(tree_ / "a - Ok\n" + tree_ / "a - Ok\n" + tree_ / "b - Ok\n" + tree_ / "a - Ok\n" +
         tree_ / "missing - Ok\n" + "b - Ok\n" + "Objects scanned: 6\n");
  ScanTree();
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(ProgressBar)), 120.0 / 1110.0);
}

TEST_F(ReportReplayTest, TheStatusBarShowsTheObjectWithoutTheWorkingDirectory) {
  const std::string work = paths::WorkDir;
  struct {
    std::string line, shown;
  } cases[] = {
      {work + "dir/a - Ok", "\tdir/a "},
      {work.substr(0, work.size() - 1) + "x/a - Ok",
       "\t" + work.substr(0, work.size() - 1) + "x/a "},
      {">" + tree_ / "m.exe infected with V", "\t" + tree_ / "m.exe "},
  };
  // A pause before each line, so that each is shown on its own.
  std::string report;
  std::vector<std::string> shown;
  for (const auto& c : cases) {
    report += c.line + "\n";
    shown.push_back(c.shown);
  }
  ScannerDelay(150);
  Replay(report);
  ScanTree();
  ASSERT_EQ(StatusTexts().size(), shown.size() + 1);
  EXPECT_EQ(std::vector<std::string>(StatusTexts().begin(), StatusTexts().end() - 1), shown);
  // The run's end says what came of it.
  EXPECT_THAT(StatusTexts().back(),
              RunEndLine("Scan finished: 3 objects checked, 1 detection, 0 not checked"));
  shown.push_back(StatusTexts().back());

  // A long report: the bar shows the last object, and keeps one message.
  ScannerDelay(0);
  report.clear();
  for (int i = 0; i < 2000; ++i) report += tree_ / ("f" + std::to_string(i) + " - Ok\n");
  Replay(report);
  ScanTree();
  const auto& texts = StatusTexts();
  ASSERT_GE(texts.size(), shown.size() + 2);
  EXPECT_EQ(texts[texts.size() - 2], "\t" + tree_ / "f1999 ");
  EXPECT_THAT(texts.back(),
              RunEndLine("Scan finished: 2000 objects checked, 0 detections, 0 not checked"));
  EXPECT_EQ(MostStatusMessages(), 1u);
  EXPECT_EQ(g_slist_length(GTK_STATUSBAR(sb_label)->messages), 1u);
}

// What a reader tells its observer, call by call.
class RecordingObserver : public ReportObserver {
 public:
  void LineTaken() override { calls.push_back("taken"); }
  void TopLevelNamed(std::string_view pathPart) override {
    calls.push_back("named " + std::string(pathPart));
  }
  void ObjectShown(std::string_view shownPath) override {
    calls.push_back("shown " + std::string(shownPath));
  }
  std::vector<std::string> calls;
};

// The calls and the echo of one reader fed `report` in pieces of `piece`
// bytes (0: one line a piece).
std::pair<std::vector<std::string>, std::string> ReadInPieces(const std::string& report,
                                                              std::size_t piece) {
  RecordingObserver observer;
  ReportReader reader(observer);
  reader.Begin();
  CaptureFd captured(1);
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t newline = report.find('\n', at);
    const std::size_t end = piece             ? std::min(report.size(), at + piece)
                            : newline != std::string::npos ? newline + 1
                                                           : report.size();
    reader.Write(report.data() + at, end - at);
    observer.calls.push_back("--");
    at = end;
  }
  reader.EndOfStream();
  return {observer.calls, captured.Text()};
}

TEST_F(ReportReplayTest, APieceOfTheReportIsToldOnceWithItsLastObject) {
  const std::string report = "Total virus records: 5\n" + tree_ / "a - Ok\n" +
                             tree_ / "b infected with V\n" + tree_ / "b infected with W\n" +
                             "Objects scanned: 3\n" + "rel/c - Ok\n" + tree_ / "d - Ok";
  // One line a piece: every line is taken, every result line's object shown.
  const auto [byLine, echo] = ReadInPieces(report, 0);
  EXPECT_NE(echo.find(tree_ / "b  : infected with W\n"), std::string::npos) << echo;
  std::vector<std::string> lineShown;  // per line: the object shown, or ""
  std::vector<std::string> named;
  std::string shown;
  for (const std::string& call : byLine) {
    if (call == "--") {
      lineShown.push_back(shown);
      shown.clear();
    } else if (call.rfind("shown ", 0) == 0) {
      shown = call;
    } else if (call.rfind("named ", 0) == 0) {
      named.push_back(call);
    }
  }
  // The piece of the unfinished last line completed none; the line is
  // taken at the end.
  ASSERT_EQ(lineShown.size(), 7u);
  EXPECT_EQ(lineShown.back(), "");
  lineShown.back() = shown;
  EXPECT_EQ(lineShown[0], "");
  EXPECT_EQ(named.size(), 4u);

  for (const std::size_t piece : {1, 2, 5, 17, 40, 100, 4096}) {
    const auto [calls, pieceEcho] = ReadInPieces(report, piece);
    EXPECT_EQ(pieceEcho, echo) << "pieces of " << piece;
    // Per piece that completes lines: one "taken", after the last of its
    // lines' objects.
    std::vector<std::string> expected;
    std::vector<std::string> namedHere;
    std::size_t line = 0;
    for (std::size_t at = 0; at < report.size(); at += piece) {
      const std::size_t end = std::min(report.size(), at + piece);
      std::string last;
      bool completed = false;
      for (std::size_t i = at; i < end; ++i) {
        if (report[i] != '\n') continue;
        completed = true;
        if (!lineShown[line].empty()) last = lineShown[line];
        ++line;
      }
      if (completed) {
        if (!last.empty()) expected.push_back(last);
        expected.push_back("taken");
      }
      expected.push_back("--");
    }
    if (!lineShown[line].empty()) expected.push_back(lineShown[line]);
    expected.push_back("taken");
    std::vector<std::string> told;
    for (const std::string& call : calls) {
      if (call.rfind("named ", 0) == 0)
        namedHere.push_back(call);
      else
        told.push_back(call);
    }
    EXPECT_EQ(told, expected) << "pieces of " << piece;
    EXPECT_EQ(namedHere, named) << "pieces of " << piece;
  }
}

TEST_F(ReportReplayTest, InformationLinesSetTheScannerSettings) {
  Replay("Total virus records: 98765\nEngine version: 7.1 (x)\nShell version: 2.5\n");
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 98765);
  EXPECT_EQ(getMainConf().GetValueS("EngineVersion"), "7.1 (x)");
  EXPECT_EQ(getMainConf().GetValueS("ShellVersion"), "2.5");
  EXPECT_EQ(out, "");
  Replay("Total virus records:\n");
  ScanTree();
  EXPECT_EQ(getMainConf().GetValueI("TotalVirusRecord"), 0);
  EXPECT_TRUE(ResultRows().empty());
  // Information shows nothing: the bar only had the runs' end lines.
  ASSERT_EQ(StatusTexts().size(), 2u);
  for (const std::string& text : StatusTexts())
    EXPECT_THAT(text, RunEndLine("Scan finished: 0 objects checked, 0 detections, 0 not checked"));
}

}  // namespace
}  // namespace scantest

namespace scantest {
namespace {

class FindingsTest : public ReportReplayTest {};

TEST_F(FindingsTest, EveryDetectionPhraseGivesARowInsideAnArchiveToo) {
  const std::string zip = tree_ / "all.zip";
  Replay(zip +
         " - archive ZIP\n"
         ">a.exe infected with V.Plain\n"
         ">b.exe infected with modification of V.Variant\n"
         ">c.exe probably infected with V.Heur\n"
         ">d.exe contains an advertising software V.Ad\n"
         ">e.exe contains a dialer program V.Dial\n"
         ">f.exe contains a joke (hoax) program V.Joke\n"
         ">g.exe contains a potentially dangerous software V.Risk\n"
         ">h.exe contains an intrusion tool V.Hack\n"
         // What could not be checked gets no row, but is counted.
         ">i.gz - decompression error!\n"
         ">j.rar - header CRC error!\n"
         ">k.zip - cannot open file with error: the content is encrypted\n"
         ">l.zip - nesting limit!\n"
         ">m.bin - read error!\n"
         ">n.bin - scanning of this object is aborted\n"
         ">o.bin - not enough memory to extract!\n"
         ">p.txt - Ok\n");
  ScanTree();
  EXPECT_EQ(Outline(ResultRows()), zip +
                                       "|archive ZIP\n"
                                       "  a.exe|infected with V.Plain\n"
                                       "  b.exe|infected with modification of V.Variant\n"
                                       "  c.exe|probably infected with V.Heur\n"
                                       "  d.exe|contains an advertising software V.Ad\n"
                                       "  e.exe|contains a dialer program V.Dial\n"
                                       "  f.exe|contains a joke (hoax) program V.Joke\n"
                                       "  g.exe|contains a potentially dangerous software V.Risk\n"
                                       "  h.exe|contains an intrusion tool V.Hack\n");
  EXPECT_THAT(StatusBarText(),
              RunEndLine("Scan finished: 10 objects checked, 8 detections, 7 not checked"));
}

TEST_F(FindingsTest, ALaterFindingJoinsAnEarlierOneAndAnOutcomeReplacesThem) {
  const std::string file = tree_ / "two.exe";
  const std::string zip = tree_ / "box.zip";
  Replay(file + " infected with V.Plain\n" + file + " contains an advertising software V.Ad\n" +
         file + " contains an intrusion tool V.Hack\n" + zip + " - archive ZIP\n" +
         ">m.exe contains a joke (hoax) program V.Joke\n>m.exe infected with V.Other\n");
  ScanTree();
  // The worse first, one row each.
  EXPECT_EQ(Outline(ResultRows()),
            file +
                "|infected with V.Plain; contains an intrusion tool V.Hack; contains an "
                "advertising software V.Ad\n" +
                zip +
                "|archive ZIP\n"
                "  m.exe|infected with V.Other; contains a joke (hoax) program V.Joke\n");
  Replay(file + " - cured!\n");
  ScanTree();
  EXPECT_EQ(ResultRows().at(0).status, "cured!");
}

TEST_F(FindingsTest, AMembersLineDoesNotChangeItsContainersRow) {
  Tree("file m.zip \"not a real archive\"\n");
  const std::string zip = tree_ / "m.zip";
  Replay(zip + " - archive ZIP\n>bad.exe infected with V.Plain\n");
  ScanTree();
  ASSERT_EQ(Outline(ResultRows()), zip + "|archive ZIP\n  bad.exe|infected with V.Plain\n");
  // A later line about a member names the member, not the file it is in.
  Replay(">" + zip + "/bad.gz - decompression error!\n" + zip + "/inner.tgz - archive TAR.GZ\n");
  ScanTree();
  EXPECT_EQ(Outline(ResultRows()), zip + "|archive ZIP\n  bad.exe|infected with V.Plain\n");
}

TEST_F(FindingsTest, ACureOfANestedArchiveMarksTheOuterArchiveOnly) {
  Tree("file n.zip \"stands for an archive\"\n");
  const std::string zip = tree_ / "n.zip";
  const std::string report = zip + " - archive ZIP\n>" + zip + "/inner.tgz - archive TAR.GZ\n>>" +
                             zip + "/inner.tgz/x.exe infected with V.Plain\n";
  Replay(report);
  ScanTree();
  ToggleRow(0);
  // The cure run reports the same lines; its archive lines mark archives
  // that cannot be cured.
  gtk_button_clicked(GTK_BUTTON(CureButton));
  ASSERT_TRUE(WaitForReset());
  EXPECT_EQ(Outline(ResultRows()), zip +
                                       "|archive ZIP : incurable\n"
                                       "  inner.tgz|archive TAR.GZ\n"
                                       "    x.exe|infected with V.Plain\n");
}

TEST_F(FindingsTest, CarriageReturnsAndTabsAfterAVerdictCountLikeBlanks) {
  const std::string a = tree_ / "crlf.com";
  const std::string b = tree_ / "tab.com";
  Replay(a + " infected with V.Plain\r\n" + b + " infected with\tV.Tab\r\n");
  std::string out;
  ScanTree(&out);
  EXPECT_EQ(out, a + "  : infected with V.Plain\n" + b + "  : infected with\tV.Tab\n");
  EXPECT_EQ(Outline(ResultRows()), a + "|infected with V.Plain\n" + b + "|infected with\tV.Tab\n");
  Replay(a + " - cured!\r\n");
  ScanTree(&out);
  EXPECT_EQ(out, a + "  : cured!\n");
  EXPECT_EQ(ResultRows().at(0).status, "cured!");
}

}  // namespace
}  // namespace scantest
