// Who keeps the system's databases, and whether they are current.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "plan/Keeper.h"
#include "tests/support/Files.h"

namespace vtupdate {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// A signed database header as freshclam writes it: the build time holds
// colons of its own; padded with blanks to 512 bytes.
std::string Header(long version, long long built) {
  // Split at the colons, the version is the fourth piece and not the third, since "06:27" is cut
  // in two. A reader that counts fields from the left without allowing for this takes "27 -0400"
  // for the version.
  std::string h =
      "ClamAV-VDB:14 Jun 2024 06:27 -0400:" + std::to_string(version) +
      ":2061829:90:0123456789abcdef0123456789abcdef:s1gn4tur3:builder:" + std::to_string(built);
  // The blanks follow the build time directly, so whoever reads that number must cope with them;
  // the payload starts at byte 512.
  h.resize(512, ' ');
  return h + "payload";
}

// Sets access and modification time alike, in whole seconds. A failed ASSERT leaves this helper,
// not the test that called it.
void SetMtime(const std::string& path, std::time_t when) {
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SignedHeader, VersionSignaturesAndBuildTime) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "daily.cld", Header(27306, 1718360820)));
  SignedHeader h;
  ASSERT_TRUE(ReadSignedHeader(dir / "daily.cld", &h));
  EXPECT_EQ(h.version, 27306);
  EXPECT_EQ(h.signatures, 2061829);
  EXPECT_EQ(h.built, 1718360820);

  // The prefix, the length and the other numbers are in order, so a refusal can come from the
  // version field alone.
  std::string notANumber = "ClamAV-VDB:time:notanumber:1:90:md5:dsig:builder:1718360820";
  notANumber.resize(512, ' ');
  // Three separate reasons to refuse: too few bytes, enough bytes without the prefix, and a
  // version that is no number.
  for (const std::string& bad :
       {std::string("ClamAV-VDB:short"), std::string(600, 'x'), notANumber}) {
    ASSERT_TRUE(WriteFile(dir / "bad.cvd", bad));
    EXPECT_FALSE(ReadSignedHeader(dir / "bad.cvd", &h)) << bad.substr(0, 40);
  }
  EXPECT_FALSE(ReadSignedHeader(dir / "missing.cvd", &h));
}

TEST(DaemonFolder, OnlyADaemonKeepsAFolder) {
  TempDir dir;
  // The comment line, the run of blanks and the trailing blanks are there to be skipped: the
  // expected folder is "/srv/default" without any of them.
  ASSERT_TRUE(WriteFile(dir / "default.conf", "# comment\nDatabaseDirectory   /srv/default  \n"));
  ASSERT_TRUE(WriteFile(dir / "other.conf", "DatabaseDirectory /srv/other\n"));
  const std::string def = dir / "default.conf";
  const std::string other = dir / "other.conf";
  using Args = std::vector<std::string>;
  // The rules in the order of the rows: -d or --daemon makes a daemon; --datadir wins over the
  // folder in the configuration; both long options take their value after "=" or as the next
  // argument; a configuration that is missing falls back to /var/lib/clamav. The last two rows
  // name a folder or a configuration but no daemon option, so the answer is empty.
  const struct {
    Args argv;
    std::string folder;
  } cases[] = {
      {{"/usr/bin/freshclam", "-d", "--foreground=true"}, "/srv/default"},
      {{"freshclam", "--daemon", "--datadir=/srv/data"}, "/srv/data"},
      {{"freshclam", "--datadir", "/srv/data", "-d"}, "/srv/data"},
      {{"freshclam", "-d", "--config-file=" + other}, "/srv/other"},
      {{"freshclam", "-d", "--config-file", other}, "/srv/other"},
      {{"freshclam", "-d", "--config-file=" + (dir / "none.conf")}, "/var/lib/clamav"},
      {{"freshclam", "--datadir=/srv/data"}, ""},
      {{"freshclam", "--config-file=" + other, "--stdout"}, ""},
  };
  for (const auto& c : cases) {
    // The joined command line goes into the failure message, as the rows have no names.
    std::string shown;
    for (const std::string& a : c.argv) shown += a + " ";
    EXPECT_EQ(DaemonFolder(c.argv, def), c.folder) << shown;
  }
}

// A /proc of our own: the processes the updater looks at, as files.
class FakeProc {
 public:
  // Writes the three files of one process in the form the kernel gives them. The pid must be new
  // to this object, since mkdir fails on a folder that exists.
  void Process(int pid, const std::string& comm, const std::vector<std::string>& argv,
               int uid = 0) {
    const std::string d = dir_ / std::to_string(pid);
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(d + "/comm", comm + "\n"));
    std::string cmdline;
    // Each argument ends in a NUL byte. The string is built by count because "\0" as a plain
    // literal would append nothing.
    for (const std::string& a : argv) cmdline += a + std::string(1, '\0');
    ASSERT_TRUE(WriteFile(d + "/cmdline", cmdline));
    // The two numbers stand for the real and the effective user; with the default 0 the keeper is
    // reported as root.
    ASSERT_TRUE(WriteFile(d + "/status", "Name:\t" + comm + "\nUid:\t" + std::to_string(uid) +
                                             "\t" + std::to_string(uid) + "\n"));
  }
  std::string Path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

TEST(DaemonKeepers, TheFreshclamDaemonsAndTheirFolders) {
  FakeProc proc;
  // Just the first process qualifies: 813 has the name but no daemon option, and 814 has a
  // daemon's arguments under the name "sleep", so the name in comm decides. "self" shows that
  // entries which are not process numbers are passed over.
  proc.Process(812, "freshclam", {"/usr/bin/freshclam", "-d", "--datadir=/srv/kept"});
  proc.Process(813, "freshclam", {"/usr/bin/freshclam", "--config-file=/x", "--stdout"});
  proc.Process(814, "sleep", {"freshclam", "-d", "--datadir=/srv/not"});
  ASSERT_TRUE(WriteFile(proc.Path() + "/self", "not a process"));
  const std::vector<Keeper> keepers = DaemonKeepers(proc.Path(), "/nonexistent.conf");
  ASSERT_EQ(keepers.size(), 1u);
  EXPECT_EQ(keepers[0].folder, "/srv/kept");
  EXPECT_EQ(keepers[0].who, "the freshclam daemon (process 812 of user root)");
}

// Each test gets a fresh folder and one fixed moment, now_, from which build times and file times
// are counted back, so the ages come out exact however long the test runs.
class Judge : public ::testing::Test {
 protected:
  TempDir system_;
  const std::time_t now_ = std::time(nullptr);
  std::vector<Keeper> Kept() const { return {{"the service clamav-freshclam", system_.path()}}; }
};

TEST_F(Judge, ADaemonKeepsCurrentDatabasesByTheDailyBuildTime) {
  // 400 days old and still no obstacle: the age of main is not what decides, the daily database
  // is.
  ASSERT_TRUE(WriteFile(system_ / "main.cvd", Header(62, now_ - 400 * 86400)));
  ASSERT_TRUE(WriteFile(system_ / "daily.cld", Header(27306, now_ - 2 * 86400)));
  // An old file time says nothing when the header tells the build time.
  SetMtime(system_ / "daily.cld", now_ - 30 * 86400);
  const SystemVerdict v = JudgeSystem({system_.path()}, Kept(), now_);
  EXPECT_EQ(v.kind, SystemVerdict::Current);
  EXPECT_EQ(v.who, "the service clamav-freshclam");
  EXPECT_EQ(v.age.dailyVersion, 27306);
  EXPECT_EQ(v.age.time, now_ - 2 * 86400);
}

TEST_F(Judge, ADailyDatabaseOlderThanAWeekIsOutdatedWhoeverKeepsIt) {
  // Eight days is past the limit of a week, and the folder has a keeper, so age alone makes the
  // verdict.
  ASSERT_TRUE(WriteFile(system_ / "daily.cvd", Header(27000, now_ - 8 * 86400)));
  EXPECT_EQ(JudgeSystem({system_.path()}, Kept(), now_).kind, SystemVerdict::Outdated);
  // The newest copy counts: a cld beside an old cvd.
  ASSERT_TRUE(WriteFile(system_ / "daily.cld", Header(27306, now_ - 3600)));
  EXPECT_EQ(JudgeSystem({system_.path()}, Kept(), now_).kind, SystemVerdict::Current);
}

TEST_F(Judge, WithoutASignedDailyTheNewestFileTimeCounts) {
  ASSERT_TRUE(WriteFile(system_ / "local.ndb", "Sig:0:*:414243\n"));
  // A database without a signed header has just its file time to go by: 8 days is outdated, and 6
  // days, set below, is current.
  SetMtime(system_ / "local.ndb", now_ - 8 * 86400);
  EXPECT_EQ(JudgeSystem({system_.path()}, Kept(), now_).kind, SystemVerdict::Outdated);
  SetMtime(system_ / "local.ndb", now_ - 6 * 86400);
  EXPECT_EQ(JudgeSystem({system_.path()}, Kept(), now_).kind, SystemVerdict::Current);
  ASSERT_TRUE(WriteFile(system_ / "notes.txt", "not a database"));
  EXPECT_EQ(JudgeSystem({system_.path()}, Kept(), now_).kind, SystemVerdict::Current);
}

TEST_F(Judge, NobodyKeepsIt) {
  // The database is brand new, so age cannot be the cause. The three checks that follow are no
  // keeper at all, a keeper of some other folder, and no system folder to judge.
  ASSERT_TRUE(WriteFile(system_ / "daily.cld", Header(27306, now_)));
  EXPECT_EQ(JudgeSystem({system_.path()}, {}, now_).kind, SystemVerdict::NotKept);
  const std::vector<Keeper> elsewhere = {{"the service clamav-freshclam", "/var/lib/clamav"}};
  EXPECT_EQ(JudgeSystem({system_.path()}, elsewhere, now_).kind, SystemVerdict::NotKept);
  EXPECT_EQ(JudgeSystem({}, Kept(), now_).kind, SystemVerdict::NotKept);
  // An empty folder is kept, but holds nothing current.
  TempDir empty;
  EXPECT_EQ(JudgeSystem({empty.path()}, {{"x", empty.path()}}, now_).kind, SystemVerdict::Outdated);
}

TEST_F(Judge, EveryFolderMustBeKeptAndCurrent) {
  TempDir second;
  ASSERT_TRUE(WriteFile(system_ / "daily.cld", Header(27306, now_)));
  ASSERT_TRUE(WriteFile(second / "extra.ndb", "Sig:0:*:414243\n"));
  // The second folder's file was written just now, so the missing keeper alone gives NotKept; once
  // it has one, the verdict for the same files is Current.
  EXPECT_EQ(JudgeSystem({system_.path(), second.path()}, Kept(), now_).kind,
            SystemVerdict::NotKept);
  std::vector<Keeper> both = Kept();
  both.push_back({"the freshclam daemon (process 9 of user clamav)", second.path()});
  EXPECT_EQ(JudgeSystem({system_.path(), second.path()}, both, now_).kind, SystemVerdict::Current);
}

TEST(Keeper, FoldersAreComparedByWhatTheyLeadTo) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
  // A link, a trailing slash and a ".." on the way all lead to the same folder, while a parent and
  // its child stay different.
  EXPECT_TRUE(SameFolder(dir / "link", dir / "real/"));
  EXPECT_TRUE(SameFolder(dir / "real/../real", dir / "real"));
  EXPECT_FALSE(SameFolder(dir / "real", dir.path()));
  // Two masks in one folder give it once, and "bad", which has no folder part, is dropped. The
  // folders keep the order of the masks: sorted, /srv/x would come first.
  EXPECT_EQ(MaskFolders({"/var/lib/clamav/*.cvd", "/var/lib/clamav/*.cld", "/srv/x/*.ndb", "bad"}),
            (std::vector<std::string>{"/var/lib/clamav", "/srv/x"}));
}

}  // namespace
}  // namespace vtupdate
