// Settings files are outside input: whatever they hold, a read ends with a
// defined result, without a crash or a hang, and the good lines count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "TestSupport.h"
#include "config/ConfHolder.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;
using vt_test::TempDir;
using vt_test::WriteFile;

const char kTail[] = "\n[Scanner]\nScanPriority = 6\nMaxLogSize = 77\n";

bool ReadBytes(ConfHolder& conf, const std::string& bytes) {
  TempDir dir;
  WriteFile(dir / "in.ini", bytes);
  CaptureStderr();
  const bool ok = conf.ReadIniFile(dir / "in.ini");
  GetCapturedStderr();
  return ok;
}

std::string RandomBytes(std::size_t size, unsigned seed, bool printable) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(printable ? 0x20 : 0, printable ? 0x7e : 255);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(byte(gen));
  return s;
}

void ExpectTailRead(const ConfHolder& conf) {
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 6);
  EXPECT_EQ(conf.GetValueI("MaxLogSize"), 77);
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Terminal");
}

TEST(BadInput, BinaryBytesBeforeGoodLines) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    ConfHolder conf;
    ASSERT_TRUE(ReadBytes(conf, RandomBytes(4096, seed, false) + kTail)) << "seed " << seed;
    ExpectTailRead(conf);
  }
}

TEST(BadInput, BinaryBytesInsideAKnownSection) {
  // The garbage is read as key lines: whatever it sets, the object stays
  // usable and can be written and read again.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::string text = "[Scanner]\n";
    for (int n = 0; n < 40; ++n) {
      text += "ScanPriority = " + RandomBytes(20, seed * 100 + n, false) + "\n";
      text += "FilesTypes = " + RandomBytes(30, seed * 200 + n, false) + "\n";
      text += "ExcludePaths = \"" + RandomBytes(30, seed * 300 + n, false) + "\n";
    }
    ConfHolder conf;
    ASSERT_TRUE(ReadBytes(conf, text + kTail)) << "seed " << seed;
    ExpectTailRead(conf);
    TempDir dir;
    ASSERT_TRUE(conf.CreateIniFile(dir / "again.ini", ConfHolder::PartAll));
    ConfHolder back;
    CaptureStderr();
    EXPECT_TRUE(back.ReadIniFile(dir / "again.ini"));
    GetCapturedStderr();
  }
}

TEST(BadInput, NulBytes) {
  const std::string text = std::string("[Scanner]\n") + "ScanPri" + '\0' + "ority = 3\n" +
                           "MaxArchiveLevel = 4" + '\0' + "5\n" + '\0' + '\0' + '\0' + "\n" +
                           "RecodeChar = \"a" + '\0' + "b\"\n" + std::string(100, '\0') + kTail;
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, text));
  ExpectTailRead(conf);
  EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 4);
  EXPECT_EQ(conf.GetValueS("RecodeChar"), std::string("a") + '\0' + "b");
}

TEST(BadInput, MissingFinalLineFeed) {
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, "[Scanner]\nMaxLogSize = 1\nScanPriority = 4"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 4);
  ConfHolder other;
  ASSERT_TRUE(ReadBytes(other, "[Scanner]\nExcludePaths = \"/a b\", \"/c\""));
  EXPECT_EQ(other.GetValueV("ExcludePaths"), (ConfHolder::StringList{"/a b", "/c"}));
  // an open quote in the last item of the file ends with the input
  ConfHolder open;
  ASSERT_TRUE(ReadBytes(open, "[Scanner]\nLogFileName = \"/a b"));
  EXPECT_EQ(open.GetValueS("LogFileName"), "/a b");
}

TEST(BadInput, CrLfLinesReadLikeLfLines) {
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf,
                        "; comment\r\n"
                        "[Scanner]\r\n"
                        "ScanPriority = 4\r\n"
                        "ScanFiles = ByType\r\n"
                        "HeuristicAnalysis = No\r\n"
                        "LogFileName = \"/x y/z.log\"\r\n"
                        "FilesTypes = EXE, COM\r\n"
                        "[Updater]\r\n"
                        "Timeout = 9\r\n"));
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 4);
  EXPECT_EQ(conf.GetValueS("ScanFiles"), "ByType");
  EXPECT_FALSE(conf.GetValueB("HeuristicAnalysis"));
  EXPECT_EQ(conf.GetValueS("LogFileName"), "/x y/z.log");
  EXPECT_EQ(conf.GetValueV("FilesTypes"), (ConfHolder::StringList{"EXE", "COM"}));
  EXPECT_EQ(conf.GetValueI("UD_Timeout"), 9);
}

TEST(BadInput, OnlyCarriageReturns) {
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, "[Scanner]\rScanPriority = 4\rMaxLogSize = 5\r"));
  // One line that opens [Scanner]; what follows on it is no key line.
  EXPECT_EQ(conf.GetValueI("ScanPriority"), 0);
}

TEST(BadInput, TenMegabytesOfGarbageOnOneLine) {
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, RandomBytes(10 << 20, 7, true)));
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Terminal");
  ConfHolder withTail;
  ASSERT_TRUE(
      ReadBytes(withTail, "[Scanner]\nMaxLogSize = 1\n" + RandomBytes(10 << 20, 8, true) + kTail));
  ExpectTailRead(withTail);
}

TEST(BadInput, TenMegabytesOfBinaryGarbage) {
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, RandomBytes(10 << 20, 9, false) + kTail));
  ExpectTailRead(conf);
}

TEST(BadInput, LongLinesAreReadWhole) {
  // Around 65535 characters a fixed line buffer would end; no length is
  // special, and what follows a long line is read too.
  const std::string key = "ScanPriority = 5";
  for (const std::size_t length :
       {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{1} << 20}) {
    SCOPED_TRACE(length);
    const std::string line = key + std::string(length - key.size(), ' ');
    ASSERT_EQ(line.size(), length);
    {
      ConfHolder conf;
      ASSERT_TRUE(
          ReadBytes(conf, "[Scanner]\nMaxArchiveLevel = 2\n" + line + "\nMaxLogSize = 3\n"));
      EXPECT_EQ(conf.GetValueI("ScanPriority"), 5);
      EXPECT_EQ(conf.GetValueI("MaxArchiveLevel"), 2);
      EXPECT_EQ(conf.GetValueI("MaxLogSize"), 3);
    }
    {
      ConfHolder conf;  // a long last line without a line feed
      ASSERT_TRUE(ReadBytes(conf, "[Scanner]\nMaxLogSize = 3\n" + line));
      EXPECT_EQ(conf.GetValueI("ScanPriority"), 5);
      EXPECT_EQ(conf.GetValueI("MaxLogSize"), 3);
    }
  }
  {
    // the value itself is long: a list of 20,000 items on one line
    std::string items;
    ConfHolder::StringList expected;
    for (int n = 0; n < 20000; ++n) {
      expected.push_back("/scan/folder number " + std::to_string(n));
      items += (n ? ", \"" : "\"") + expected.back() + "\"";
    }
    ConfHolder conf;
    ASSERT_TRUE(ReadBytes(conf, "[Scanner]\nExcludePaths = " + items + "\nMaxLogSize = 3\n"));
    EXPECT_EQ(conf.GetValueV("ExcludePaths"), expected);
    EXPECT_EQ(conf.GetValueI("MaxLogSize"), 3);
  }
}

// A line costs time in proportion to its length: a 2 MB list line of half
// a million items, or a 32 MB line of one token, is read well within the
// deadline.
TEST(BadInput, LongLinesCostLinearTime) {
  TempDir dir;
  const std::string list = dir / "list.ini";
  const std::string token = dir / "token.ini";
  {
    std::string text = "[Scanner]\nFilesTypes = ";
    for (int n = 0; n < (1 << 18); ++n) text += "EXE,COM,";
    WriteFile(list, text + "\nMaxLogSize = 3\n");
    WriteFile(token, "[GUI]\n" + std::string(32u << 20, 'x') + " = 1\n" + kTail);
  }
  const int status = vt_test::RunInChild([&]() -> int {
    alarm(60);  // a read still going at the deadline is far from linear
    ConfHolder conf;
    if (!conf.ReadIniFile(list) || conf.GetValueV("FilesTypes").size() != (1u << 19) ||
        conf.GetValueI("MaxLogSize") != 3)
      return 1;
    ConfHolder other;
    if (!other.ReadIniFile(token) || other.GetValueI("ScanPriority") != 6) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << "(-1: still reading at the deadline; 1, 2: values not read)";
}

TEST(BadInput, ManyShortLines) {
  std::string text = "[Scanner]\n";
  for (int n = 0; n < 200000; ++n) text += "FilesTypes = A" + std::to_string(n) + "\n";
  ConfHolder conf;
  ASSERT_TRUE(ReadBytes(conf, text));
  ASSERT_EQ(conf.GetValueV("FilesTypes").size(), 200000u);
  EXPECT_EQ(conf.GetValueV("FilesTypes").back(), "A199999");
}

TEST(BadInput, FolderInsteadOfAFile) {
  TempDir dir;
  ConfHolder conf;
  conf.SetValueS("OutputMode", "Silent");
  EXPECT_FALSE(conf.ReadIniFile(dir.path()));
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Silent");
}

TEST(BadInput, MissingFile) {
  TempDir dir;
  ConfHolder conf;
  conf.SetValueS("OutputMode", "Silent");
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(conf.ReadIniFile(dir / "missing.ini"));
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(conf.GetValueS("OutputMode"), "Silent");
}

TEST(BadInput, UnreadableFile) {
  TempDir dir;
  const std::string file = dir / "secret.ini";
  WriteFile(file, "[Scanner]\nScanPriority = 9\n", 0000);
  vt_test::MakeReachable(dir.path());
  const int status = vt_test::RunWithPermissionsEnforced([&file]() -> int {
    ConfHolder conf;
    conf.SetValueS("OutputMode", "Silent");
    if (conf.ReadIniFile(file)) return 1;
    if (conf.GetValueI("ScanPriority") != 0 || conf.GetValueS("OutputMode") != "Silent") return 3;
    return 0;
  });
  if (status == vt_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(status, 0) << "1: read reported success, 3: values changed";
}

// A FIFO without a writer would block the open for ever, and an endless
// device such as /dev/zero is one endless line: only a regular file is read.
TEST(BadInput, FilesThatAreNotRegularDoNotHang) {
  TempDir dir;
  const std::string fifo = dir / "fifo.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), (dir / "link-to-fifo.ini").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "link-to-zero.ini").c_str()), 0);
  const std::string names[] = {fifo, "/dev/zero", dir / "link-to-zero.ini"};
  for (const std::string& name : names) {
    const int status = vt_test::RunInChild([&name]() -> int {
      alarm(20);  // the deadline: a read that has not ended by then hangs
      ConfHolder conf;
      conf.ReadIniFile(name);
      return 0;
    });
    EXPECT_EQ(status, 0) << name << " (-1: still reading at the deadline)";
  }
  // through the loader: a settings file that links to a FIFO
  const std::string link = dir / "link-to-fifo.ini";
  const int status = vt_test::RunInChild([&link]() -> int {
    alarm(20);
    ConfHolder conf;
    CaptureStdout();
    conf.SetAllVariablesFromIniFile(link.c_str());
    GetCapturedStdout();
    return 0;
  });
  EXPECT_EQ(status, 0) << "(-1: still reading at the deadline)";
}

}  // namespace
