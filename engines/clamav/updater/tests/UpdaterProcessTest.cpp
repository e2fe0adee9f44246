// The updater as a process, with Debian's freshclam, against servers of
// the test's own on 127.0.0.1.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <glib.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "UpdaterFixture.h"
#include "config/ConfHolder.h"
#include "plan/FreshclamConf.h"

namespace vtupdate::test {
namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WriteFile;
using namespace std::chrono_literals;

// kOld holds one signature, kNew two and kMain two. The folder therefore counts 3 records before
// an update of daily and 4 after it. The comment lines are not counted.
const std::string kOld = "# daily, as installed\n" + NdbLine("Vt.Update.Daily");
const std::string kNew =
    "# daily, one signature more\n" + NdbLine("Vt.Update.Daily") + NdbLine("Vt.Update.Fresh");
const std::string kMain = NdbLine("Vt.Update.Main") + NdbLine("Vt.Update.Other");

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class Updater : public UpdaterTest {
 protected:
  void SetUp() override {
    // The base must run first: it makes the folder into which the two databases are linked.
    UpdaterTest::SetUp();
    SystemDatabase("vantor-main.ndb", kMain);
    SystemDatabase("vantor-daily.ndb", kOld);
  }
  // The daily database of the server, newer than the installed one.
  std::string ServeNewDaily(HttpServer::Mode mode = HttpServer::Mode::Whole,
                            const std::string& body = kNew) {
    // Dated a minute ago, against a day for the installed copy, so a request that asks for newer
    // files only gets this one. Serving the path again lets a test change the body or the way it
    // is sent.
    server_.Serve("/db/vantor-daily.ndb", {body, std::time(nullptr) - 60, mode});
    return server_.Url("/db/vantor-daily.ndb");
  }
  // The untouched state, in the form BasesNow gives it. Comparing the two shows that both links
  // are still links to the same files, and that no other database has appeared.
  std::map<std::string, std::string> Installed() const {
    return {{"vantor-main.ndb", "link: " + System() + "/vantor-main.ndb"},
            {"vantor-daily.ndb", "link: " + System() + "/vantor-daily.ndb"}};
  }
};

TEST_F(Updater, ANewDatabaseReplacesTheOldCopyAsAUserWithoutRoot) {
  // Has to be set before Update, since Start reads it when it prepares the child. Under root the
  // run then happens as nobody.
  unprivileged_ = true;
  const std::string url = ServeNewDaily();
  WriteSources("DatabaseCustomURL " + url + "\n");
  const UpdateRun run = Update();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.Verdict(), updater::Verdict::Success) << run.log;
  EXPECT_EQ(run.lines.updated, 1) << run.log;
  // The count covers the whole folder, not just what was fetched: 2 of main and 2 of the new
  // daily.
  EXPECT_EQ(run.lines.records, SignatureLines(kMain) + SignatureLines(kNew)) << run.log;
  EXPECT_FALSE(run.lines.failed) << run.lines.error;
  // The user's own copy now; the system's stays as it was.
  const auto now = BasesNow();
  // The link has become a plain file. Had the update written through the link, the system's copy
  // would have changed, which the comparison with kOld below rules out.
  EXPECT_EQ(now.at("vantor-daily.ndb"), "file: " + kNew);
  EXPECT_EQ(now.at("vantor-main.ndb"), Installed().at("vantor-main.ndb"));
  EXPECT_EQ(ReadFile(System() + "/vantor-daily.ndb"), kOld);
  // freshclam wrote its part of the log, and tested the file before it took it.
  EXPECT_TRUE(Has(run.log, "Database test passed.")) << run.log;
  EXPECT_TRUE(Has(run.log, "vantor-daily.ndb updated")) << run.log;
  EXPECT_TRUE(Has(run.log, "Update finished: 1 database updated")) << run.log;
  ExpectNoLeftovers();

  // The next run finds it current: the server is asked whether it changed.
  const UpdateRun again = Update();
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.lines.updated, 0) << again.log;
  EXPECT_EQ(again.lines.records, run.lines.records);
  EXPECT_TRUE(Has(again.log, "vantor-daily.ndb is up-to-date")) << again.log;
  const auto requests = server_.Requests();
  // One request for each run. The first already carries If-Modified-Since, although the user had
  // only a link to the system's copy, so that copy's date is what the server was asked to compare
  // with.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers.count("if-modified-since"), 1u) << "the first request asked for "
                                                                   "the file only if newer";
  EXPECT_EQ(BasesNow().at("vantor-daily.ndb"), "file: " + kNew);
}

TEST_F(Updater, AFileUrlAndANewDatabaseToo) {
  testsupport::TempDir folder("vt-updater-mirror", 0755);
  ASSERT_TRUE(WriteFile(folder / "vantor-daily.ndb", kNew));
  // A hash signature: MD5, size of the file and name. No database of this name was installed, so
  // it tests the case of a new file where daily tests that of a replaced one.
  ASSERT_TRUE(WriteFile(folder / "vantor-extra.hdb",
                        "0123456789abcdef0123456789abcdef:42:Vt.Update.Hash\n"));
  WriteSources("DatabaseCustomURL file://" + folder / "vantor-daily.ndb" +
               "\nDatabaseCustomURL file://" + folder / "vantor-extra.hdb" + "\n");
  const UpdateRun run = Update();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.lines.updated, 2) << run.log;
  // 2 of main, 2 of the new daily and the 1 hash signature make 5.
  EXPECT_EQ(run.lines.records, SignatureLines(kMain) + SignatureLines(kNew) + 1) << run.log;
  EXPECT_EQ(BasesNow().at("vantor-extra.hdb"), "file: " + ReadFile(folder / "vantor-extra.hdb"));
  // Fetched as root, too, beside the link to the system's copy, never through it.
  EXPECT_EQ(ReadFile(System() + "/vantor-daily.ndb"), kOld);
  ExpectNoLeftovers();
}

// Each way a source fails: the old database stays, and the window learns why.
TEST_F(Updater, AFailureKeepsTheOldDatabaseAndSaysWhy) {
  // The last case cuts four characters from the end: the line break and three hex digits. The
  // marker of the last signature has 31 bytes, so 62 digits become 59, and an odd number of digits
  // cannot be loaded as bytes.
  const struct {
    const char* what;
    HttpServer::Mode mode;
    std::string body;
    bool down;
    const char* reason;
  } cases[] = {
      {"a server that is down", HttpServer::Mode::Whole, kNew, true, "Couldn't connect to server"},
      {"a download cut short", HttpServer::Mode::CutShort, kNew, false,
       "Transferred a partial file"},
      {"a file that is not a database", HttpServer::Mode::Whole,
       "<html><body>Mirror moved</body></html>\n", false,
       "the file fetched is not a database ClamAV can load (Malformed database)"},
      {"a truncated database", HttpServer::Mode::Whole, kNew.substr(0, kNew.size() - 4), false,
       "the file fetched is not a database ClamAV can load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string url = ServeNewDaily(c.mode, c.body);
    if (c.down) {
      // A port nobody listens on: one of a server that went away.
      HttpServer gone;
      url = gone.Url("/db/vantor-daily.ndb");
    }
    WriteSources("DatabaseCustomURL " + url + "\n");
    const UpdateRun run = Update();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.Verdict(), updater::Verdict::Failure);
    EXPECT_TRUE(run.lines.failed);
    // The message names the file, its URL and the reason in that order, so the user can tell which
    // of several sources failed.
    EXPECT_TRUE(Has(run.lines.error, "vantor-daily.ndb from " + url + ": " + c.reason))
        << run.lines.error;
    EXPECT_EQ(run.lines.updated, 0);
    // Even a failed run reports the records in the folder, here the 2 and 1 of the old databases.
    EXPECT_EQ(run.lines.records, SignatureLines(kMain) + SignatureLines(kOld));
    EXPECT_EQ(BasesNow(), Installed());
    ExpectNoLeftovers();
  }
}

TEST_F(Updater, OneSourceThatFailsLeavesTheOthers) {
  // The good source stands last, so it is reached only if the run carries on after both failures.
  server_.Serve("/db/bad.ndb", {"not a signature\n", std::time(nullptr), HttpServer::Mode::Whole});
  const std::string good = ServeNewDaily();
  WriteSources("DatabaseCustomURL " + server_.Url("/db/missing.ndb") + "\nDatabaseCustomURL " +
               server_.Url("/db/bad.ndb") + "\nDatabaseCustomURL " + good + "\n");
  const UpdateRun run = Update();
  // One failed source is enough for status 1, although the other database was updated. Callers
  // must read the updated count too and not take the status as "nothing changed".
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines.updated, 1);
  EXPECT_EQ(BasesNow().at("vantor-daily.ndb"), "file: " + kNew);
  // All failures share one error line, with their number first and the reasons in the order of the
  // sources.
  EXPECT_EQ(run.lines.error,
            "2 databases could not be updated: missing.ndb from " + server_.Url("/db/missing.ndb") +
                ": the server does not have the file; bad.ndb from " + server_.Url("/db/bad.ndb") +
                ": the file fetched is not a database ClamAV can load (Malformed database)");
  EXPECT_EQ(BasesNow().count("bad.ndb"), 0u);
  ExpectNoLeftovers();
}

TEST_F(Updater, TheTimeoutOfTheSettingsEndsADownloadThatStalls) {
  // Replaces the 30 seconds of SetUp. The server accepts the request and says nothing, so only
  // this timeout ends the wait.
  Settings([](ConfHolder& c) { c.SetValueI("UD_Timeout", 2); });
  WriteSources("DatabaseCustomURL " + ServeNewDaily(HttpServer::Mode::Silent) + "\n");
  const UpdateRun run = Update();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.lines.error, "Timeout was reached")) << run.lines.error;
  EXPECT_EQ(BasesNow(), Installed());
}

// Stop as the window does it (SIGTERM to the group), and as a user who
// ends the updater alone.
TEST_F(Updater, AStopEndsFreshclamAndTheRunAtOnce) {
  // In the first round the signal reaches freshclam directly as a member of the group. In the
  // second only the updater gets it and has to end freshclam itself.
  for (const bool group : {true, false}) {
    SCOPED_TRACE(group ? "SIGTERM to the group" : "SIGTERM to the updater alone");
    WriteSources("DatabaseCustomURL " + ServeNewDaily(HttpServer::Mode::Stall) + "\n");
    // Longer than the two minutes Finish waits, so a run that ends in time was ended by the signal
    // and not by the timeout.
    Settings([](ConfHolder& c) { c.SetValueI("UD_Timeout", 600); });
    // The server keeps counting over both rounds, so the second must wait for a rise and not for a
    // count above zero.
    const int before = server_.Count("/db/vantor-daily.ndb");
    standin::test::Child* child = Start();
    ASSERT_TRUE(
        standin::test::WaitFor([&] { return server_.Count("/db/vantor-daily.ndb") > before; }, 60s))
        << "freshclam never asked the server";
    // Noted while the updater lives; after Finish there is no child to look under.
    const std::vector<pid_t> freshclam = FreshclamChildren();
    ASSERT_EQ(freshclam.size(), 1u);
    // A negative number addresses the process group. Start gave the updater a group of its own, so
    // the test program is not hit.
    kill(group ? -child->pid() : child->pid(), SIGTERM);
    // The window kills the group 2 s after its SIGTERM: a healthy stop
    // takes milliseconds, the test only needs it to end by itself.
    const UpdateRun run = Finish();
    // 128 + 15, the shell's way to report SIGTERM. The updater catches the signal, cleans up and
    // exits by itself; killed by it, the status would be -1.
    EXPECT_EQ(run.status, 143) << run.out << run.err;
    EXPECT_EQ(run.Verdict(true), updater::Verdict::Stopped) << run.log;
    EXPECT_TRUE(run.lines.stopped);
    EXPECT_FALSE(run.lines.failed) << run.lines.error;
    EXPECT_TRUE(Has(run.log, "Update stopped by request")) << run.log;
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
    // not waited for would still be found.
    EXPECT_NE(kill(freshclam[0], 0), 0) << "freshclam still runs";
    EXPECT_EQ(BasesNow(), Installed());
    ExpectNoLeftovers();
  }
}

TEST_F(Updater, TheProxyGetsTheLoginAndNoOtherProcessSeesIt) {
  // What a word of the settings file can hold: no blank, no line break.
  const std::string login = "us:er@/x";
  // Holds characters that mean something in a configuration file, a shell, a URL or an encoding,
  // and a letter of two bytes. The checks below look for the piece "a;ss" and for its encoded form
  // "a%3Bss".
  const std::string password = "p#a;ss%41\"w'd\\:@/\xc3\xa9=OnUpdateExecute";
  Settings([&](ConfHolder& c) {
    c.SetValueS("UD_ProxyLogin", login);
    c.SetValueS("UD_ProxyPassword", password);
  });
  // The download stalls on purpose: freshclam has to stay alive while its command line and
  // configuration are examined.
  server_.Serve("/db/vantor-daily.ndb", {kNew, std::time(nullptr) - 60, HttpServer::Mode::Stall});
  // A host that does not exist: only the proxy can reach it.
  WriteSources("DatabaseCustomURL http://updates.example.invalid/db/vantor-daily.ndb\n");
  standin::test::Child* child =
      Start({{"http_proxy", "http://127.0.0.1:" + std::to_string(server_.Port())}});
  ASSERT_TRUE(
      standin::test::WaitFor([&] { return server_.Count("/db/vantor-daily.ndb") > 0; }, 60s))
      << child->Out();
  const auto requests = server_.Requests();
  // The test's server plays the proxy and the host behind it. freshclam first asks for a tunnel,
  // and that request is the one that carries the login.
  ASSERT_EQ(requests[0].method, "CONNECT");
  const std::string auth = requests[0].headers.at("proxy-authorization");
  ASSERT_EQ(auth.compare(0, 6, "Basic "), 0) << auth;
  // The length is needed because the decoded bytes are compared as they are. The result is login,
  // colon and password in their plain form, which shows that freshclam undid the percent encoding.
  gsize size = 0;
  guchar* decoded = g_base64_decode(auth.substr(6).c_str(), &size);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), size), login + ":" + password);
  g_free(decoded);

  // freshclam's command line names only its configuration, which lies in
  // a folder nobody else may enter.
  const std::vector<pid_t> freshclam = FreshclamChildren();
  ASSERT_EQ(freshclam.size(), 1u);
  std::string cmdline = ReadFile("/proc/" + std::to_string(freshclam[0]) + "/cmdline");
  EXPECT_FALSE(Has(cmdline, "a;ss")) << cmdline;
  EXPECT_FALSE(Has(cmdline, "a%3Bss")) << cmdline;
  const std::size_t at = cmdline.find("--config-file=");
  ASSERT_NE(at, std::string::npos);
  // The option's name with its equals sign is 14 characters long. Arguments in /proc are separated
  // by null bytes, so the path runs up to the next one.
  const std::string conf = cmdline.substr(at + 14, cmdline.find('\0', at) - at - 14);
  struct stat file, folder;
  ASSERT_EQ(stat(conf.c_str(), &file), 0);
  ASSERT_EQ(stat(conf.substr(0, conf.rfind('/')).c_str(), &folder), 0);
  // The mask drops the file type and keeps the permission bits, with setuid, setgid and sticky
  // among them.
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(conf.compare(0, Runtime().size(), Runtime()), 0) << conf;
  // The line break in front makes sure that the option starts its own line and is not part of
  // another value or a comment.
  EXPECT_TRUE(Has(ReadFile(conf), "\nHTTPProxyPassword " + PercentEncoded(password) + "\n"));

  kill(-child->pid(), SIGTERM);
  const UpdateRun run = Finish();
  EXPECT_EQ(run.status, 143);
  EXPECT_FALSE(Exists(conf)) << "the configuration with the password is left";
  ExpectNoLeftovers();
  // Neither the plain nor the encoded password may reach the output or the log, not even in
  // freshclam's own messages.
  for (const std::string& seen : {run.out, run.err, run.log}) {
    EXPECT_FALSE(Has(seen, "a;ss")) << seen;
    EXPECT_FALSE(Has(seen, "a%3Bss")) << seen;
  }
}

// A run that was killed (SIGKILL of the group) cannot clean up after
// itself; the next one does, and touches nothing that is not a run's.
TEST_F(Updater, WhatAKilledRunLeftIsRemovedByTheNext) {
  WriteSources("DatabaseCustomURL " + ServeNewDaily() + "\n");
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  // The child has to be waited for: until then its process number still exists and the folder
  // would look like that of a running updater.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = Runtime() + "/vantor-update-" + std::to_string(gone) + ".Ab12Cd";
  // The test's own process number, which is certainly in use during the run. The two folders
  // differ in whether their process lives, and that decides which one is removed.
  const std::string alive = Runtime() + "/vantor-update-" + std::to_string(getpid()) + ".Ef34Gh";
  for (const std::string& dir : {dead, alive}) {
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(dir + "/freshclam.conf", "HTTPProxyPassword secret\n"));
  }
  // The first two are names a killed run leaves in the database folder. "tmp.mine" shares the
  // prefix with freshclam's temporary folders but not the form of the rest, and must survive.
  for (const char* dir : {"/.vantor-update-stage", "/tmp.0123456789", "/tmp.mine"}) {
    ASSERT_EQ(mkdir((Bases() + dir).c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(Bases() + dir + "/part", "half a database"));
  }
  const UpdateRun run = Update();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(Exists(dead)) << "a killed run's configuration with the password is left";
  EXPECT_TRUE(Exists(alive + "/freshclam.conf")) << "the folder of a running updater was removed";
  // Only the old content has to be gone. ExpectNoLeftovers would not fit this test, because two of
  // the folders are meant to stay.
  EXPECT_FALSE(Exists(Bases() + "/.vantor-update-stage/part"));
  EXPECT_FALSE(Exists(Bases() + "/tmp.0123456789"));
  EXPECT_TRUE(Exists(Bases() + "/tmp.mine/part")) << "a folder freshclam did not make was removed";
  testsupport::RemoveTree(alive);
}

// The official databases, from a private mirror of the test's own: one
// freshclam run in the user's folder itself.
TEST_F(Updater, TheOfficialDatabasesComeFromTheMirrorsInTheFolderItself) {
  // freshclam may ask for either form of the database, so both are served, and the check on the
  // counts below adds them up.
  for (const char* name : {"/daily.cld", "/daily.cvd"}) {
    server_.Serve(name, {"ClamAV-VDB:not signed", std::time(nullptr), HttpServer::Mode::Whole});
  }
  // Written directly, because WriteSources would exclude daily as well and leave no official
  // database to fetch.
  ASSERT_TRUE(WriteFile(SourcesFile(), "PrivateMirror " + server_.Url("") +
                                           "\nExcludeDatabase main\nExcludeDatabase bytecode\n"
                                           "MaxAttempts 1\n"));
  const UpdateRun run = Update();
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.lines.error,
            "the official databases: remote_cvdhead: Malformed CVD header (too "
            "short)");
  EXPECT_GT(server_.Count("/daily.cvd") + server_.Count("/daily.cld"), 0) << run.out;
  EXPECT_EQ(BasesNow(), Installed());
  ExpectNoLeftovers();

  // Stopped while it fetches: what freshclam had begun in the folder goes.
  for (const char* name : {"/daily.cld", "/daily.cvd"}) {
    server_.Serve(name, {std::string(4096, 'x'), std::time(nullptr), HttpServer::Mode::Stall});
  }
  // Counted over all paths, since it is not fixed which file freshclam asks for first.
  const int before = static_cast<int>(server_.Requests().size());
  standin::test::Child* child = Start();
  ASSERT_TRUE(standin::test::WaitFor(
      [&] { return static_cast<int>(server_.Requests().size()) > before; }, 60s));
  kill(-child->pid(), SIGTERM);
  const UpdateRun stopped = Finish();
  EXPECT_EQ(stopped.status, 143) << stopped.out;
  EXPECT_EQ(BasesNow(), Installed());
  ExpectNoLeftovers();
}

// A freshclam daemon of the test's own keeps the "system's" folder.
class SystemKept : public Updater {
 protected:
  void KeepSystem(long dailyAge) {
    // The header of an official database: fields between colons, with the version 27400 as the
    // third part after the time's own colon and the build time in seconds at the end. That last
    // field is what dailyAge controls.
    std::string header =
        "ClamAV-VDB:21 Dec 2026 06:00 +0000:27400:2000:90:"
        "0123456789abcdef0123456789abcdef:s1gn:builder:" +
        std::to_string(std::time(nullptr) - dailyAge);
    // ClamAV's header takes 512 bytes, filled up with blanks, and the content starts right after
    // it.
    header.resize(512, ' ');
    // The file itself is a minute old in both tests. Only the build time in the header differs, so
    // the opposite outcomes show that the file's date does not settle whether the databases are
    // current.
    SystemDatabase("daily.cld", header + "body", 60);
    daemon_ = std::make_unique<standin::test::Child>(std::vector<std::string>{
        VT_FAKE_FRESHCLAM, "-d", "--foreground=true", "--datadir=" + System()});
    // Between fork and exec the process still bears the test's name. Starting the updater before
    // the name is freshclam could make it miss the daemon.
    ASSERT_TRUE(standin::test::WaitFor(
        [&] {
          return ReadFile("/proc/" + std::to_string(daemon_->pid()) + "/comm") == "freshclam\n";
        },
        30s));
  }
  std::unique_ptr<standin::test::Child> daemon_;
};

TEST_F(SystemKept, CurrentDatabasesOfADaemonAreNotFetchedAgain) {
  WriteSources("DatabaseCustomURL " + ServeNewDaily() + "\n");
  // Built two hours ago, which counts as current, while the eight days of the next test do not.
  KeepSystem(2 * 3600);
  const auto before = BasesNow();
  const UpdateRun run = Update();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.Verdict(), updater::Verdict::Success);
  EXPECT_EQ(run.lines.updated, 0);
  ASSERT_FALSE(run.lines.notes.empty()) << run.log;
  // The daemon runs as the user who runs the test, and the text expects that to be root.
  EXPECT_EQ(run.lines.notes[0], "The system's databases in " + System() +
                                    " are up to date: the freshclam daemon (process " +
                                    std::to_string(daemon_->pid()) +
                                    " of user root) keeps them. Nothing was fetched into your "
                                    "own folder.")
      << run.log;
  ASSERT_EQ(run.lines.notes.size(), 2u);
  EXPECT_TRUE(Has(run.lines.notes[1], "Their daily database is version 27400")) << run.log;
  // A newer daily was on offer, so the absence of requests shows that the decision falls before
  // any source is asked.
  EXPECT_EQ(server_.Requests().size(), 0u) << "a current system's databases were fetched again";
  EXPECT_EQ(BasesNow(), before);
  ExpectNoLeftovers();
}

TEST_F(SystemKept, OutdatedDatabasesOfADaemonAreFetchedForTheUser) {
  WriteSources("DatabaseCustomURL " + ServeNewDaily() + "\n");
  // A daemon at work is not enough: with databases of this age the updater fetches for the user
  // and adds a note that says so.
  KeepSystem(8 * 86400);
  const UpdateRun run = Update();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.lines.updated, 1);
  ASSERT_EQ(run.lines.notes.size(), 1u) << run.log;
  EXPECT_TRUE(Has(run.lines.notes[0], "are not up to date although the freshclam daemon"))
      << run.lines.notes[0];
  EXPECT_EQ(BasesNow().at("vantor-daily.ndb"), "file: " + kNew);
  // A custom database is fetched without pruning an official one.
  EXPECT_EQ(BasesNow().count("daily.cld"), 1u);
}

// What the updater refuses to do, and says so, without running freshclam.
TEST_F(Updater, WhatCannotBeDoneSafelyIsRefusedWithItsReason) {
  const std::string url = ServeNewDaily();
  WriteSources("DatabaseCustomURL " + url + "\n");
  // Each case breaks one thing and names the exact reason expected. The last one is not logged:
  // without settings the run reports on its output only, so the log is not compared.
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string reason;
    bool logged;
  } cases[] = {
      {"another run on the folder", [] {}, "another update of " + Bases() + " is running", true},
      {"no database folder",
       [&] {
         Settings([&](ConfHolder& c) { c.SetValueS("GUI_MyBasePath", Home() + "/nowhere"); });
       },
       "the database folder " + Home() + "/nowhere cannot be used: No such file or directory",
       true},
      {"no update sources", [&] { ASSERT_EQ(unlink(SourcesFile().c_str()), 0); },
       "the update sources " + SourcesFile() + " cannot be read: No such file or directory", true},
      {"sources with nothing to fetch", [&] { WriteSources(""); },
       "the update sources " + SourcesFile() + " name no database to fetch", true},
      {"no settings file", [&] { ASSERT_EQ(unlink((Home() + "/.vantor/vantor.ini").c_str()), 0); },
       "there is no settings file " + Home() + "/.vantor/vantor.ini", false},
  };
  int lock = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable has three states: -1 before the first case, the open descriptor while the lock
    // is held, and 0 once it is released. The first case thus runs against the lock and the rest
    // without it. O_CLOEXEC keeps the updater from inheriting the descriptor, so the close really
    // frees the lock.
    if (lock < 0) {
      lock = open((Bases() + "/.vantor-update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(lock, 0);
      ASSERT_EQ(flock(lock, LOCK_EX), 0);
    } else if (lock > 0) {
      close(lock);
      lock = 0;
    }
    // Puts back what the case before changed, the folder in the settings and the sources file, so
    // every case fails for its own reason alone.
    Settings([&](ConfHolder& conf) { conf.SetValueS("GUI_MyBasePath", Bases()); });
    WriteSources("DatabaseCustomURL " + url + "\n");
    c.arrange();
    const UpdateRun run = Update();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "Update failed: " + c.reason)) << run.out;
    if (c.logged) {
      EXPECT_EQ(run.lines.error, c.reason) << run.log;
    }
    EXPECT_EQ(server_.Requests().size(), 0u);
    EXPECT_EQ(BasesNow(), Installed());
  }
}

TEST_F(Updater, TheUserLearnsWhatTheSettingsLeaveUnused) {
  WriteSources("DatabaseCustomURL " + ServeNewDaily() + "\n");
  Settings([&](ConfHolder& c) {
    // Names only the system's folder, so a scanner with this setting would not see what is fetched
    // into the user's.
    c.GetValueV("VirusBase") = {System() + "/*.ndb"};
    c.SetValueS("UD_ProxyLogin", "me");
  });
  // Empty values are passed on purpose: Start leaves them in place, and the updater must take an
  // empty proxy variable as no proxy.
  const UpdateRun run = Update({{"http_proxy", ""}, {"https_proxy", ""}, {"all_proxy", ""}});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Both notes come from a run that succeeded. They are advice and change neither the status nor
  // the update.
  EXPECT_EQ(run.lines.notes,
            (std::vector<std::string>{
                "The scanner's databases (VirusBase) do not include " + Bases() +
                    ": what is fetched there is not used.",
                "A proxy login is set, but no proxy is named (HTTPProxyServer in " + SourcesFile() +
                    ", or https_proxy in the environment): it is not used."}));
}

}  // namespace
}  // namespace vtupdate::test
