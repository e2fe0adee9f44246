// A run as CSV and as a text report: Python's csv module reads back the
// rows of the results tree, names that are not UTF-8 included; the report
// says what happened; writing one replaces a file whole and never a run.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HistorySupport.h"
#include "history/Export.h"
#include "history/RecordFormat.h"
#include "history/Store.h"
#include "tests/support/Files.h"

namespace {

using history::ExportFormat;
using history::RunRecord;
using testsupport::ListDir;
using testsupport::ReadFile;
using testsupport::SplitLines;
using testsupport::TempDir;
using testsupport::WriteFile;

// Reads the CSV with Python's csv module as RFC 4180 says a reader should
// (UTF-8, no newline translation) and prints every field as hex, then the
// bytes that the last column's escapes stand for.
const std::string kReadCsv = historytest::PythonUnescape("ascii") + R"PY(
import csv, sys
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    for row in csv.reader(f, strict=True):
        fields = [c.encode('utf-8').hex() for c in row]
        if row[0] != 'Row': fields.append(unescape(row[5]).hex())
        print(' '.join(fields) if fields else '-')
)PY";

// Every field travels as hex, so line breaks and blanks inside names cannot be confused with those
// between rows and fields. An empty field leaves two blanks side by side, which g_strsplit turns
// into an empty string, so later columns keep their places: 31, nothing, 30 becomes 1, an empty
// field, 0.
std::vector<std::vector<std::string>> ReadBack(const std::string& csvFile) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitLines(historytest::Python(kReadCsv, {csvFile}))) {
    std::vector<std::string> row;
    gchar** parts = g_strsplit(line.c_str(), " ", -1);
    for (gchar** p = parts; *p; ++p) row.push_back(historytest::FromHex(*p));
    g_strfreev(parts);
    rows.push_back(row);
  }
  return rows;
}

TEST(ExportCsv, PythonReadsBackTheRowsOfTheTreeAndTheNamesBytes) {
  TempDir dir("vt-export");
  const RunRecord run = historytest::OddRun();
  ASSERT_TRUE(WriteFile(dir / "run.csv", history::RunToCsv(run)));
  const std::string cyr = "/home/ann/\xd0\x9f\xd1\x80\xd0\xb8, \"quoted\".exe";
  // In the name this is a real backslash followed by x41, which must not come back as the letter
  // A.
  const std::string bad = "/home/ann/bad\xff\xfe name\\x41";
  // The UTF-8 form of U+FFFD, which stands once for each invalid byte in the Name and Status
  // columns.
  const std::string fffd = "\xef\xbf\xbd";
  // The header has six fields and the other rows seven, the last being the bytes decoded from Name
  // bytes. Rows are numbered from 1 as the tree is walked, a finding before its children:
  // eicar.com is row 3 with parent 2, and clean.txt after it is row 4 with parent 1.
  const std::vector<std::vector<std::string>> expected = {
      {"Row", "Parent", "Level", "Name", "Status", "Name bytes"},
      {"1", "", "0", "/home/ann/a.zip", "archive: infected", "/home/ann/a.zip", "/home/ann/a.zip"},
      {"2", "1", "1", "a.zip/inner.zip", "archive", "a.zip/inner.zip", "a.zip/inner.zip"},
      {"3", "2", "2", "inner.zip/eicar.com", "infected: EICAR-Test-File", "inner.zip/eicar.com",
       "inner.zip/eicar.com"},
      {"4", "1", "1", "a.zip/clean.txt", "", "a.zip/clean.txt", "a.zip/clean.txt"},
      {"5", "", "0", cyr, "deleted", "/home/ann/\\xD0\\x9F\\xD1\\x80\\xD0\\xB8, \"quoted\".exe",
       cyr},
      {"6", "", "0", "/home/ann/bad" + fffd + fffd + " name\\x41", "cured " + fffd,
       "/home/ann/bad\\xFF\\xFE name\\\\x41", bad},
      {"7", "", "0", "/home/ann/line\r\nbreak", "infected: Test", "/home/ann/line\\r\\nbreak",
       "/home/ann/line\r\nbreak"},
  };
  EXPECT_EQ(ReadBack(dir / "run.csv"), expected);
}

TEST(ExportCsv, IsUtf8WithCrlfRowsAndQuotesOnlyWhereNeeded) {
  const std::string csv = history::RunToCsv(historytest::OddRun());
  EXPECT_TRUE(g_utf8_validate(csv.data(), static_cast<gssize>(csv.size()), nullptr));
  // Starts with the header itself: no byte order mark.
  EXPECT_EQ(csv.compare(0, 43, "Row,Parent,Level,Name,Status,Name bytes\r\n1,"), 0);
  EXPECT_NE(csv.find("\r\n4,1,1,a.zip/clean.txt,,a.zip/clean.txt\r\n"), std::string::npos);
  // A line break inside a name forces quotes and stays as it is; the status with its blank and
  // colon needs none.
  EXPECT_NE(csv.find(",\"/home/ann/line\r\nbreak\",infected: Test,"), std::string::npos);
  EXPECT_NE(csv.find("\"/home/ann/\xd0\x9f\xd1\x80\xd0\xb8, \"\"quoted\"\".exe\""),
            std::string::npos);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
}

TEST(ExportCsv, ARunWithoutFindingsHasItsHeaderOnly) {
  EXPECT_EQ(history::RunToCsv(RunRecord()), "Row,Parent,Level,Name,Status,Name bytes\r\n");
}

TEST(ExportText, SaysWhatHappenedAndListsTheFindingsNested) {
  // Line breaks and tabs inside values are escaped, so each entry stays on one line and a real tab
  // stands only between name and status. Bytes that are not UTF-8 appear in the form \xE9, while
  // valid Cyrillic stays readable. Each level of nesting adds two blanks. From 14:22:05.123456 to
  // 14:25:10.25 is a little over 185 seconds, so the duration is 0:03:05.
  const char kExpected[] =
      "Cure run\n"
      "Started: 2024-05-03 14:22:05 +02:00\n"
      "Ended: 2024-05-03 14:25:10 +02:00\n"
      "Duration: 0:03:05\n"
      "Started from: the schedule\n"
      "How it ended: stopped\n"
      "Reason: Stopped by the user\\nbefore the end\n"
      "Targets:\n"
      "  /home/ann/Downloads\n"
      "  /home/ann/odd\\tname\\n\n"
      "  /home/ann/caf\\xE9\n"
      "Objects checked: 1200\n"
      "Detections: 4\n"
      "Objects not checked: 3\n"
      "Engine version: 7.1 (x)\n"
      "Shell version: 2.5\n"
      "Total virus records: 98765\n"
      "\n"
      "Findings:\n"
      "/home/ann/a.zip\tarchive: infected\n"
      "  a.zip/inner.zip\tarchive\n"
      "    inner.zip/eicar.com\tinfected: EICAR-Test-File\n"
      "  a.zip/clean.txt\t\n"
      "/home/ann/\xd0\x9f\xd1\x80\xd0\xb8, \"quoted\".exe\tdeleted\n"
      "/home/ann/bad\\xFF\\xFE name\\\\x41\tcured \\x80\n"
      "/home/ann/line\\r\\nbreak\tinfected: Test\n";
  EXPECT_EQ(history::RunToText(historytest::OddRun()), kExpected);
}

TEST(ExportText, ARunThatDidNotStartSaysWhyAndThatNothingWasFound) {
  RunRecord run;
  // The two times are 0.2 seconds apart but fall in different seconds. The duration has to come
  // from the full times, giving 0:00:00 and not the one second that the printed times would
  // suggest.
  run.start = *history::ParseTimestamp("2024-05-03T14:22:05.900000-03:30");
  run.end = *history::ParseTimestamp("2024-05-03T14:22:06.100000-03:30");
  run.ending = history::RunEnding::FailedToStart;
  run.reason = "The scanner cannot be run";
  run.origin = history::RunOrigin::Command;
  const std::string text = history::RunToText(run);
  EXPECT_EQ(text.compare(0, 9, "Scan run\n"), 0) << text;
  // The line breaks around each text make it match whole lines: an empty engine version leaves
  // nothing after its colon, and an empty target list is followed at once by the next heading.
  for (const char* line :
       {"\nStarted: 2024-05-03 14:22:05 -03:30\n", "\nDuration: 0:00:00\n",
        "\nStarted from: the scan command\n", "\nHow it ended: could not start\n",
        "\nReason: The scanner cannot be run\n", "\nTargets:\nObjects checked: 0\n",
        "\nEngine version:\n", "\n\nNo findings.\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

class ExportFile : public ::testing::Test {
 protected:
  TempDir dir_{"vt-export"};
  RunRecord run_ = historytest::OddRun();
};

TEST_F(ExportFile, WritesEitherFormAndLeavesNothingElse) {
  std::string error;
  ASSERT_TRUE(history::ExportRun(run_, ExportFormat::Csv, dir_ / "run.csv", &error)) << error;
  ASSERT_TRUE(history::ExportRun(run_, ExportFormat::Text, dir_ / "run.txt", &error)) << error;
  EXPECT_EQ(ReadFile(dir_ / "run.csv"), history::RunToCsv(run_));
  EXPECT_EQ(ReadFile(dir_ / "run.txt"), history::RunToText(run_));
  // A temporary file left beside the two results would show up here.
  EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"run.csv", "run.txt"}));
}

TEST_F(ExportFile, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsModeAndLink) {
  // The umask belongs to the whole process, so it is put back before the first ASSERT, which could
  // leave the test early. A new file gets 0666 without the bits of 027, which is 0640.
  const mode_t saved = umask(027);
  std::string error;
  const bool made = history::ExportRun(run_, ExportFormat::Csv, dir_ / "new.csv", &error);
  umask(saved);
  ASSERT_TRUE(made) << error;
  struct stat st;
  ASSERT_EQ(stat((dir_ / "new.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_TRUE(WriteFile(dir_ / "old.txt", "an older report\n"));
  // 0604 differs from the 0640 or 0644 that a newly made file gets under umask 027 or 022, so
  // finding it again shows that the old mode was kept.
  ASSERT_EQ(chmod((dir_ / "old.txt").c_str(), 0604), 0);
  ASSERT_EQ(symlink("old.txt", (dir_ / "link.txt").c_str()), 0);
  ASSERT_TRUE(history::ExportRun(run_, ExportFormat::Text, dir_ / "link.txt", &error)) << error;
  // The link's relative target is resolved from the link's own folder. It must be unchanged, and
  // the report must have arrived in old.txt.
  EXPECT_EQ(testsupport::LinkTarget(dir_ / "link.txt"), "old.txt");
  EXPECT_EQ(ReadFile(dir_ / "old.txt"), history::RunToText(run_));
  ASSERT_EQ(stat((dir_ / "old.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(ExportFile, AFolderThatIsNotThereIsAnError) {
  std::string error;
  EXPECT_FALSE(history::ExportRun(run_, ExportFormat::Csv, dir_ / "missing/run.csv", &error));
  EXPECT_NE(error.find("missing/run.csv"), std::string::npos) << error;
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{});
}

// Exporting reads the run and nothing else: not even a save chooser
// pointed at the history folder can overwrite a record.
TEST_F(ExportFile, NeverChangesARunOfTheHistory) {
  history::Store store(dir_ / "history");
  const std::string id = store.Add(run_);
  ASSERT_FALSE(id.empty());
  const std::string file = store.folder() + "/" + id;
  const std::string before = ReadFile(file);
  ASSERT_EQ(symlink(file.c_str(), (dir_ / "innocent.csv").c_str()), 0);

  const auto stored = store.Read(id);
  ASSERT_TRUE(stored);
  // Naming the record directly and reaching it through a harmless-looking link must both be
  // refused, in either format, which makes four attempts.
  for (const std::string& target : {file, dir_ / "innocent.csv"}) {
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Text}) {
      std::string error;
      EXPECT_FALSE(history::ExportRun(*stored, format, target, &error)) << target;
      EXPECT_NE(error.find("run record"), std::string::npos) << error;
    }
  }
  // An export to another place still works, so the refusals above came from the target and not
  // from the run.
  std::string error;
  ASSERT_TRUE(history::ExportRun(*stored, ExportFormat::Csv, dir_ / "out.csv", &error)) << error;
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(store.Read(id), run_);
  EXPECT_EQ(ListDir(store.folder()), std::vector<std::string>{id});
}

}  // namespace
