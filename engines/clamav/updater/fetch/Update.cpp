/*
 * Carries out one update from settings to result lines. RunUpdate reads the settings, opens the
 * log, locks the database folder and ends early when the system's databases are kept current.
 * Otherwise it reads the sources, builds a plan and lets Runner fetch the official databases and
 * then the custom URLs, with one freshclam run for each fetch. Failures of single fetches are
 * collected instead of ending the run, and the number of updated databases comes from comparing
 * the folder before and after.
 */
#include "fetch/Update.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "core/Bases.h"
#include "fetch/Freshclam.h"
#include "fetch/PrivateFolder.h"
#include "fetch/Records.h"
#include "fetch/Service.h"
#include "fetch/Stop.h"
#include "plan/Folder.h"
#include "plan/FreshclamConf.h"
#include "plan/FreshclamOutput.h"
#include "plan/Keeper.h"
#include "plan/Sources.h"
#include "plan/Texts.h"
#include "plan/UserSettings.h"
#include "updater/ResultLines.h"

namespace vtupdate {
namespace {

namespace result = updater::result;

// Local time in the given strftime format; empty when the time cannot be converted.
std::string TimeText(std::time_t when, const char* format) {
  struct tm local;
  char text[64] = "";
  if (localtime_r(&when, &local)) std::strftime(text, sizeof text, format, &local);
  return text;
}

// Every line goes to standard output and to the log; the result lines to
// the log only, where the program reads them.
class Report {
 public:
  ~Report() {
    if (log_ >= 0) close(log_);
  }
  bool OpenLog(const std::string& file, std::string* error) {
    // O_APPEND puts each write at the current end, so lines that another process adds to the same
    // log are not overwritten.
    log_ = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (log_ < 0) *error = std::strerror(errno);
    return log_ >= 0;
  }
  void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // RunFreshclam writes to the descriptor directly, past stdio's buffer. Without the flush,
    // these lines could appear after freshclam output that came later.
    std::fflush(stdout);
    Log(line);
  }
  // The log gets the text only as a result line; going through Say as well would put it there
  // twice.
  void Note(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    Result(result::kNote, text);
  }
  void Result(const char* word, const std::string& value = "") { Log(result::Line(word, value)); }

 private:
  void Log(const std::string& line) {
    // Without a log, result lines go nowhere, while Say and Note still reach standard output.
    if (log_ < 0) return;
    // Text and newline go out in one write, so that another writer's line does not land between
    // them.
    const std::string text = line + "\n";
    const ssize_t ignored = write(log_, text.data(), text.size());
    (void)ignored;
  }
  int log_ = -1;
};

// A result line holds one line.
std::string OneLine(std::string text) {
  // Each break becomes one space, so "a\r\nb" turns into "a", two spaces and "b".
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

// Prints the reason as it is, logs it flattened to one line, and returns the exit status so that
// callers can end with `return Fail(...)`.
int Fail(Report& report, const std::string& reason) {
  report.Say(Printf(_("Update failed: %s"), reason.c_str()));
  report.Result(result::kError, OneLine(reason));
  return kFailed;
}

// Two updaters on one folder would replace each other's files.
class FolderLock {
 public:
  // Closing the descriptor releases the lock, on every way out of RunUpdate.
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  // False with `busy` when another run holds the folder.
  bool Take(const std::string& folder, bool* busy, std::string* error) {
    *busy = false;
    // The lock belongs to the open file, not to the file's existence, so a lock file left by a
    // killed run blocks nobody.
    fd_ = open((folder + "/" + kLockName).c_str(),
               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd_ < 0) {
      *error = std::strerror(errno);
      return false;
    }
    // LOCK_NB makes flock return at once. EWOULDBLOCK means another holder; other errors leave
    // `busy` false, and the caller words its message accordingly.
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      *busy = errno == EWOULDBLOCK;
      *error = std::strerror(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// What runs that were killed left in the folder: freshclam's temporary
// folders and our staging folder. Only called with the folder locked.
void RemoveLeftovers(const std::string& folder) {
  RemoveTree(folder + "/" + kStageName);
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  // Names are gathered first and removed after closedir, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> temps;
  while (const dirent* e = readdir(d)) {
    if (IsFreshclamTempName(e->d_name)) temps.push_back(folder + "/" + e->d_name);
  }
  closedir(d);
  for (const std::string& t : temps) {
    struct stat st;
    // Only real directories of our own go: lstat does not follow a link, so a link with a matching
    // name stays.
    if (lstat(t.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) RemoveTree(t);
  }
}

bool UsableFolder(const std::string& folder, std::string* error) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = std::strerror(ENOTDIR);
    return false;
  }
  // New files need write permission on the folder, and reaching them needs search permission; one
  // without the other is not enough.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

std::string UserName() {
  struct passwd pw, *found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) {
    return found->pw_name;
  }
  // An account without a readable passwd entry is named by its number, such as "1000".
  return std::to_string(geteuid());
}

// The proxy of the environment, as libcurl would take it for a download.
Proxy EnvironmentProxy() {
  Proxy proxy;
  for (const char* name :
       {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    // The first variable that holds a usable URL wins; an empty or unparsable one is passed over
    // for the next name in the list.
    if (value && *value && ParseProxyUrl(value, &proxy)) return proxy;
  }
  return Proxy();
}

std::string AgeText(const DatabasesAge& age) {
  const std::string when = TimeText(static_cast<std::time_t>(age.time), "%Y-%m-%d %H:%M");
  // A negative version means that there is no daily database to speak of, and the time is then
  // described as that of the newest file.
  if (age.dailyVersion >= 0) {
    return Printf(_("Their daily database is version %ld, built %s."), age.dailyVersion,
                  when.c_str());
  }
  return Printf(_("Their newest file was changed %s."), when.c_str());
}

// Filled by all fetches of a run: failures add up, while `stopped` ends the loop over the custom
// URLs.
struct Fetched {
  std::vector<std::string> failures;
  bool stopped = false;
};

// Fetches databases one at a time by writing a configuration and running freshclam on it. It keeps
// references to the options, the private folder and the sources, which must outlive it. The plan
// is its own copy, and each fetch works on a further copy, so the staging folder and URL of one
// custom database do not reach the next.
class Runner {
 public:
  Runner(const UpdateOptions& options, PrivateFolder& priv, RunPlan plan, const Sources& sources)
      : options_(options), private_(priv), plan_(std::move(plan)), sources_(sources) {}

  // Here freshclam works on the database folder itself, without the staging that Custom uses.
  void Official(Fetched* out) {
    RunPlan plan = plan_;
    FreshclamRun run;
    std::string error;
    if (!Run(plan, {}, &run, &error)) {
      out->failures.push_back(Printf(_("the official databases: %s"), error.c_str()));
      return;
    }
    // Looked at before the status: a freshclam ended by our SIGTERM has a status other than 0 and
    // would otherwise be listed as a failure.
    if (run.stopped) {
      out->stopped = true;
    } else if (run.status != 0) {
      out->failures.push_back(
          Printf(_("the official databases: %s"), FailureReason(run.lines, run.status).c_str()));
    }
  }

  void Custom(const std::string& url, Fetched* out) {
    const std::string name = CustomDatabaseName(url);
    // The name becomes a file name in the database folder, so a URL that yields no database name
    // is turned down before anything is made.
    if (name.empty() || !vtclam::IsClamDatabaseName(name)) {
      out->failures.push_back(Printf(_("the URL %s names no ClamAV database"), url.c_str()));
      return;
    }
    // The stage lies inside the database folder, so the final rename normally stays on one file
    // system and swaps the file in a single step.
    const std::string stage = plan_.databaseFolder + "/" + kStageName;
    // mkdir fails on an existing folder, so anything left under that name goes first.
    RemoveTree(stage);
    if (mkdir(stage.c_str(), 0700) != 0) {
      out->failures.push_back(Printf(_("%s: cannot make the folder %s: %s"), name.c_str(),
                                     stage.c_str(), std::strerror(errno)));
      return;
    }
    // freshclam asks the server for the file only if it is newer than the
    // copy it has: it sees ours through a link, and fetching renames the
    // new file over the link, never over our copy.
    const std::string current = plan_.databaseFolder + "/" + name;
    // After a good run this is either still the link, meaning that nothing newer came, or a
    // regular file. Only the regular file is renamed over the current copy; renaming the link
    // would leave it pointing at itself.
    const std::string staged = stage + "/" + name;
    struct stat st;
    if (lstat(current.c_str(), &st) == 0) {
      const int linked = symlink(current.c_str(), staged.c_str());
      (void)linked;  // without the link freshclam fetches the file whole
    }
    RunPlan plan = plan_;
    plan.databaseFolder = stage;
    plan.customUrl = url;
    FreshclamRun run;
    std::string error;
    if (!Run(plan, {"--no-dns"}, &run, &error)) {
      // TRANSLATORS: a database name, the URL it comes from, and why it failed.
      out->failures.push_back(
          Printf(_("%s from %s: %s"), name.c_str(), url.c_str(), error.c_str()));
    } else if (run.stopped) {
      out->stopped = true;
    } else if (run.status != 0) {
      out->failures.push_back(Printf(_("%s from %s: %s"), name.c_str(), url.c_str(),
                                     FailureReason(run.lines, run.status).c_str()));
    } else if (lstat(staged.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               rename(staged.c_str(), current.c_str()) != 0) {
      out->failures.push_back(Printf(_("%s: cannot put the new file into %s: %s"), name.c_str(),
                                     plan_.databaseFolder.c_str(), std::strerror(errno)));
    }
    // Reached after success, failure and stop alike. A link still in the stage is unlinked, not
    // followed, so the current copy stays.
    RemoveTree(stage);
  }

 private:
  // True means only that freshclam was started and has ended; callers still have to look at
  // `stopped` and `status`. False comes with a reason in `error`, for a configuration that could
  // not be made or written or a program that could not be started.
  bool Run(const RunPlan& plan, std::vector<std::string> extra, FreshclamRun* run,
           std::string* error) {
    std::string text;
    if (!ConfigText(plan, sources_, &text, error)) return false;
    std::string writeError;
    // Each run uses the same file name, so this replaces the configuration of the run before.
    if (!private_.Write("freshclam.conf", text, &writeError)) {
      *error = Printf(_("cannot write freshclam's configuration: %s"), writeError.c_str());
      return false;
    }
    std::vector<std::string> args{"--config-file=" + private_.Path() + "/freshclam.conf",
                                  "--stdout"};
    args.insert(args.end(), extra.begin(), extra.end());
    *run = RunFreshclam(options_.freshclam, args);
    if (!run->startError.empty()) {
      *error = Printf(_("freshclam (%s) cannot be run: %s"), options_.freshclam.c_str(),
                      run->startError.c_str());
      return false;
    }
    return true;
  }

  const UpdateOptions& options_;
  PrivateFolder& private_;
  RunPlan plan_;
  const Sources& sources_;
};

// Expects at least one failure. A single one is returned as it is; "a" and "b" become "2 databases
// could not be updated: a; b".
std::string FailureSummary(const std::vector<std::string>& failures) {
  if (failures.size() == 1) return failures.front();
  std::string all;
  for (const std::string& f : failures) all += (all.empty() ? "" : "; ") + f;
  const int n = static_cast<int>(failures.size());
  return Printf(dngettext(GETTEXT_PACKAGE, "%d database could not be updated: %s",
                          "%d databases could not be updated: %s", n),
                n, all.c_str());
}

// Records are counted over all of the scanner's configured databases, not just the folder that was
// updated.
void ResultCounts(Report& report, int updated, const UserSettings& settings) {
  report.Result(result::kUpdated, std::to_string(updated));
  report.Result(result::kRecords,
                std::to_string(CountRecords(vtclam::ResolveBases(settings.virusBases))));
}

}  // namespace

int RunUpdate(const UpdateOptions& options) {
  Report report;
  UserSettings settings;
  std::string error;
  // The log is not open yet, so this failure shows on standard output only.
  if (!ReadUserSettings(&settings, &error)) return Fail(report, error);
  if (!settings.logFile.empty() && !report.OpenLog(settings.logFile, &error)) {
    report.Say(Printf(_("The log file %s cannot be written: %s"), settings.logFile.c_str(),
                      error.c_str()));
    // A log that cannot be opened does not end the update; the name is cleared so that the plan
    // built below does not carry it on.
    settings.logFile.clear();
  }
  report.Say(Printf(_("ClamAV database update started %s"),
                    TimeText(std::time(nullptr), "%Y-%m-%d %H:%M:%S").c_str()));
  const std::string& folder = settings.databaseFolder;
  report.Say(Printf(_("Database folder: %s"), folder.c_str()));
  if (!UsableFolder(folder, &error)) {
    return Fail(report, Printf(_("the database folder %s cannot be used: %s"), folder.c_str(),
                               error.c_str()));
  }
  // Held until RunUpdate returns, so both cleanups and all fetches happen under the lock.
  FolderLock lock;
  bool busy = false;
  if (!lock.Take(folder, &busy, &error)) {
    return Fail(report, busy ? Printf(_("another update of %s is running"), folder.c_str())
                             : Printf(_("the database folder %s cannot be locked: %s"),
                                      folder.c_str(), error.c_str()));
  }
  // Has to follow the lock: before it, this could delete the staging folder of an update that is
  // still running.
  RemoveLeftovers(folder);

  // The system's own databases, when a daemon keeps them current, are not
  // fetched again for every user.
  std::vector<std::string> systemFolders = MaskFolders(settings.systemMasks);
  // The user's own folder may be among the system masks. Left in, it could be judged as a system
  // folder, and the fetch into it be skipped.
  systemFolders.erase(std::remove_if(systemFolders.begin(), systemFolders.end(),
                                     [&](const std::string& f) { return SameFolder(f, folder); }),
                      systemFolders.end());
  std::vector<Keeper> keepers = ServiceKeepers(options.freshclamConf);
  const std::vector<Keeper> daemons = DaemonKeepers(options.procRoot, options.freshclamConf);
  keepers.insert(keepers.end(), daemons.begin(), daemons.end());
  const SystemVerdict system = JudgeSystem(systemFolders, keepers, std::time(nullptr));
  // Returns before the update sources are read, so a missing or empty sources file is no error in
  // this case.
  if (system.kind == SystemVerdict::Current) {
    report.Note(Printf(_("The system's databases in %s are up to date: %s keeps them. Nothing was "
                         "fetched into your own folder."),
                       system.folder.c_str(), system.who.c_str()));
    report.Note(AgeText(system.age));
    report.Say(_("Update finished: the system's databases are current"));
    ResultCounts(report, 0, settings);
    return kSucceeded;
  }
  if (system.kind == SystemVerdict::Outdated) {
    report.Note(Printf(_("The system's databases in %s are not up to date although %s keeps "
                         "them: your own copy is brought up to date."),
                       system.folder.c_str(), system.who.c_str()));
  }

  Sources sources;
  if (!ReadSources(options.sources, &sources, &error)) {
    return Fail(report, Printf(_("the update sources %s cannot be read: %s"),
                               options.sources.c_str(), error.c_str()));
  }
  report.Say(Printf(_("Update sources: %s"), options.sources.c_str()));
  for (const std::string& ignored : sources.ignored) {
    report.Say(Printf(_("Passed over in the update sources: %s"), ignored.c_str()));
  }
  if (!sources.WantsOfficial() && sources.customUrls.empty()) {
    return Fail(report, Printf(_("the update sources %s name no database to fetch"),
                               options.sources.c_str()));
  }
  const std::vector<std::string> read = MaskFolders(settings.virusBases);
  // Only a note: the update goes on, although the scanner will not read the result.
  if (std::none_of(read.begin(), read.end(),
                   [&](const std::string& f) { return SameFolder(f, folder); })) {
    report.Note(Printf(_("The scanner's databases (VirusBase) do not include %s: what is fetched "
                         "there is not used."),
                       folder.c_str()));
  }

  RunPlan plan;
  plan.databaseFolder = folder;
  plan.logFile = settings.logFile;
  plan.timeout = settings.timeout;
  plan.owner = UserName();
  if (!settings.proxyLogin.empty()) {
    // A proxy server named in the sources goes before the environment. Without a login this whole
    // block is passed over and plan.proxy stays at its default.
    if (!sources.Has("HTTPProxyServer")) plan.proxy = EnvironmentProxy();
    plan.proxy.login = settings.proxyLogin;
    plan.proxy.password = settings.proxyPassword;
    if (!ProxyGetsLogin(plan, sources)) {
      report.Note(Printf(_("A proxy login is set, but no proxy is named (HTTPProxyServer in %s, "
                           "or https_proxy in the environment): it is not used."),
                         options.sources.c_str()));
    }
  }

  // Tested once up front, so a missing freshclam gives one error instead of one for each database.
  if (access(options.freshclam.c_str(), X_OK) != 0) {
    return Fail(report, Printf(_("freshclam (%s) cannot be run: %s"), options.freshclam.c_str(),
                               std::strerror(errno)));
  }
  PrivateFolder priv;
  if (!priv.Make(&error)) {
    return Fail(report, Printf(_("cannot make a private folder for freshclam's configuration: %s"),
                               error.c_str()));
  }
  // Taken after the leftovers are gone and before the first fetch, so that the later comparison
  // shows what this run changed.
  const auto before = DatabaseFiles(folder);
  Fetched fetched;
  Runner runner(options, priv, plan, sources);
  if (sources.WantsOfficial() && !StopRequested()) runner.Official(&fetched);
  for (const std::string& url : sources.customUrls) {
    // Checks both the stop that a fetch reported and one that came between two fetches, so no
    // further freshclam is started.
    if (fetched.stopped || StopRequested()) break;
    runner.Custom(url, &fetched);
  }
  // Done now rather than by the destructor, so the configuration is gone before the results are
  // counted and reported.
  priv.Remove();
  RemoveLeftovers(folder);
  const int updated = ChangedDatabases(before, DatabaseFiles(folder));

  // A stop goes before failures: those collected so far are not reported, and the records are not
  // counted, but databases already replaced are still included in `updated`.
  if (fetched.stopped || StopRequested()) {
    report.Say(_("Update stopped by request"));
    report.Result(result::kUpdated, std::to_string(updated));
    report.Result(result::kStopped);
    return kStopped;
  }
  // Written before the failure check, since some databases may have been updated although others
  // failed.
  ResultCounts(report, updated, settings);
  if (!fetched.failures.empty()) return Fail(report, FailureSummary(fetched.failures));
  report.Say(Printf(dngettext(GETTEXT_PACKAGE, "Update finished: %d database updated",
                              "Update finished: %d databases updated", updated),
                    updated));
  return kSucceeded;
}

}  // namespace vtupdate
