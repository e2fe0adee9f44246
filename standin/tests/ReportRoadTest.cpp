// The stand-in's report read by the program's own line reader: every line
// of a scan of the demo tree, and of a cure run, must split into exactly
// the nesting marks, the object's path and the verdict that the scanner
// wrote, and must take the status rule its verdict calls for.
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "mktree/TreeBuilder.h"
#include "report/ReportLine.h"
#include "tests/ScanFixture.h"

namespace standin::test {
namespace {

class ReportRoadTest : public ScanTest {
 protected:
  // Checks one report and returns how many object lines it had.
  std::size_t CheckReport(const RunResult& result, bool cureRun) {
    std::size_t objects = 0;
    std::string top;
    std::set<std::string> deleted;
    for (const std::string& line : result.lines) {
      const std::string tail = " - deleted!";
      if (line.size() > tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
        deleted.insert(line.substr(0, line.size() - tail.size()));
      }
    }
    for (const std::string& line : result.lines) {
      LineView view;
      AnalyseLine(line, cureRun, view);
      if (line.rfind(Root(), 0) != 0 && line.rfind(">", 0) != 0) {
        // Information and summary lines.
        if (view.match.row != nullptr) {
          EXPECT_TRUE(view.info()) << line;
        }
        continue;
      }
      ++objects;
      SCOPED_TRACE(line);
      if (view.match.row == nullptr) {
        ADD_FAILURE() << "no phrase found";
        continue;
      }
      EXPECT_FALSE(view.info());
      const std::size_t marks = line.find_first_not_of('>');
      EXPECT_EQ(view.depth, marks);
      const std::string rebuilt = std::string(marks, '>') + std::string(view.path) +
                                  (view.match.row->cut() ? " - " : " ") + std::string(view.verdict);
      EXPECT_EQ(rebuilt, line);
      const std::string path(view.path);
      if (view.depth == 0) {
        top = path;
        // What the scanner could not find, named with its control
        // characters replaced, or deleted, is not there; all else is.
        struct stat st;
        const bool gone =
            deleted.count(path) != 0 || path == R("missing") || path == R("odd names/new?line");
        EXPECT_EQ(lstat(path.c_str(), &st) == 0, !gone) << path;
      } else {
        EXPECT_EQ(path.rfind(top + "/", 0), 0u) << "a member outside its container";
      }
      const std::string verdict(view.verdict);
      int rule = 0;
      if (verdict == "cured!") rule = 6;
      if (verdict == "deleted!") rule = 7;
      if (verdict == "incurable") rule = 5;
      if (verdict.rfind("cannot ", 0) == 0 || verdict == "read error!" || verdict == "skipped" ||
          verdict.rfind("ignored because", 0) == 0) {
        rule = 2;
      }
      if (verdict == "decompression error!" || verdict == "write error!") rule = 1;
      if (cureRun && verdict.rfind("archive ", 0) == 0) rule = 8;
      EXPECT_EQ(view.statusRule, rule);
    }
    return objects;
  }
};

TEST_F(ReportRoadTest, EveryLineOfTheDemoTreeSplitsAsWritten) {
  std::vector<Signature> all = DemoSignatures();
  std::vector<std::string> warnings;
  ASSERT_TRUE(LoadBaseFile(DemoData("mirror/daily.vdb"), &all, &warnings));
  std::string error;
  ASSERT_TRUE(BuildTree(ReadFile(DemoData("win-tree.txt")), Root(), all, &error)) << error;
  Tree("file \"odd names/x - infected with y.txt\" \"z\"\nfile \"odd names/new\\nline\" \"z\"\n");
  EXPECT_GT(CheckReport(Scan({"{R}", "{R}/missing"}, {{"FollowLinks", "Yes"}}), false), 100u);
  // The cure run over what was found, and a scan that deletes.
  EXPECT_GT(CheckReport(Scan({"{R}/infected", "{R}/archives"}, {}, "-cu"), true), 10u);
  EXPECT_GT(
      CheckReport(Scan({"{R}/infected"}, {{"InfectedFiles", "Delete"}, {"ActionAdware", "Delete"}}),
                  false),
      5u);
}

}  // namespace
}  // namespace standin::test
