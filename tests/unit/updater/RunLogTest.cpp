// The part of the log file that one run wrote: appended, rotated,
// rewritten, missing, not a file at all, and longer than what is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/Files.h"
#include "updater/UpdateResult.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using updater::LogMark;
using updater::MarkLog;
using updater::ReadRunLog;
using updater::RunLog;

// Checks how ReadRunLog tells what one run added to a log from what stood there before. The tests
// take a LogMark with MarkLog, change the file as an updater might, and hand the mark back to
// ReadRunLog to compare state and text. The mark has to be taken before the change, since it holds
// the identity and size that the later read is measured against. The last test also passes the
// text on to ParseResultLines, as the program does.
void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

class RunLogTest : public ::testing::Test {
 protected:
  TempDir dir_{"vt-runlog"};
  // Built from dir_, so it must stay declared after it. The file itself is not created here: a
  // test that needs an earlier log writes one.
  std::string log_ = dir_ / "updater.log";
};

TEST_F(RunLogTest, OnlyWhatTheRunAppendedIsItsLog) {
  ASSERT_TRUE(WriteFile(log_, "vantor-update: error of an earlier run\nold line\n"));
  const LogMark mark = MarkLog(log_);
  Append(log_, "new line\nvantor-update: updated 1\n");
  const RunLog log = ReadRunLog(log_, mark);
  EXPECT_EQ(log.state, RunLog::Read);
  EXPECT_EQ(log.text, "new line\nvantor-update: updated 1\n");
}

TEST_F(RunLogTest, ALogThatWasReplacedOrRewrittenIsTheRunsWhole) {
  // Longer than "fresh\n" on purpose: truncation keeps the same inode, so only a size below the
  // marked one shows that the log was begun anew.
  const std::string earlier = "an earlier run, long enough to be longer than the new log\n";
  const struct {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"rotated: a new file under the old name",
       [](const std::string& path) {
         // The old file lives on under ".1" and keeps its inode, so the new file under the old
         // name is sure to get another one.
         ASSERT_EQ(rename(path.c_str(), (path + ".1").c_str()), 0);
         ASSERT_TRUE(WriteFile(path, "fresh\n"));
       }},
      {"truncated and written anew",
       [](const std::string& path) {
         std::ofstream(path, std::ios::trunc | std::ios::binary) << "fresh\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(log_, earlier));
    const LogMark mark = MarkLog(log_);
    c.change(log_);
    const RunLog log = ReadRunLog(log_, mark);
    EXPECT_EQ(log.state, RunLog::Read);
    EXPECT_EQ(log.text, "fresh\n");
  }
}

TEST_F(RunLogTest, ALogTheRunCreatedIsItsWhole) {
  const LogMark mark = MarkLog(log_);
  EXPECT_FALSE(mark.existed);
  ASSERT_TRUE(WriteFile(log_, "first run ever\n"));
  EXPECT_EQ(ReadRunLog(log_, mark).text, "first run ever\n");
}

TEST_F(RunLogTest, AnUnchangedLogGivesNothing) {
  ASSERT_TRUE(WriteFile(log_, "old\n"));
  const RunLog log = ReadRunLog(log_, MarkLog(log_));
  EXPECT_EQ(log.state, RunLog::Read);
  EXPECT_EQ(log.text, "");
}

TEST_F(RunLogTest, NoLogToRead) {
  const std::string fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    RunLog::State state;
  } cases[] = {
      {"", RunLog::NoFileName},
      {dir_ / "missing.log", RunLog::Missing},
      {dir_ / "no-folder/updater.log", RunLog::Missing},
      {dir_.path(), RunLog::Unreadable},
      // A pipe under the log's name must not keep the reader waiting.
      {fifo, RunLog::Unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const RunLog log = ReadRunLog(c.path, MarkLog(c.path));
    EXPECT_EQ(log.state, c.state);
    EXPECT_EQ(log.text, "");
    // An error text comes with Unreadable and with no other state in this table.
    EXPECT_EQ(log.error.empty(), c.state != RunLog::Unreadable);
  }
}

TEST_F(RunLogTest, AHugeRunLogKeepsItsEndFromALineStart) {
  ASSERT_TRUE(WriteFile(log_, "before\n"));
  const LogMark mark = MarkLog(log_);
  std::string noise;
  // Three times the limit forces the reader to skip the beginning of what was added, not just the
  // marked "before" line.
  for (int i = 0; noise.size() < 3 * updater::kLogReadLimit; ++i) {
    noise += "progress line " + std::to_string(i) + "\n";
  }
  Append(log_, noise + "vantor-update: updated 9\n");
  const RunLog log = ReadRunLog(log_, mark);
  ASSERT_EQ(log.state, RunLog::Read);
  EXPECT_LE(log.text.size(), updater::kLogReadLimit);
  // 14 is the length of "progress line ". Text cut in the middle of a line would begin with some
  // other piece.
  EXPECT_EQ(log.text.compare(0, 14, "progress line "), 0) << log.text.substr(0, 40);
  EXPECT_EQ(updater::ParseResultLines(log.text).updated, 9);
  EXPECT_EQ(ReadFile(log_).substr(0, 7), "before\n") << "the log itself is left alone";
}

}  // namespace
