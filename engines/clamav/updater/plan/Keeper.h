// Whether the system keeps its ClamAV databases fresh itself, so that a
// user's own copy would only duplicate them.
//
// The system's databases are the folders the system configuration's
// VirusBase masks name (the user's GUI_OrigVirusBase, /var/lib/clamav for
// the ClamAV engine). They count as kept when a freshclam daemon looks
// after that folder: the systemd unit clamav-freshclam.service is active
// (it runs freshclam with /etc/clamav/freshclam.conf, whose
// DatabaseDirectory is the folder it keeps), or a process "freshclam" runs
// with -d/--daemon (its --datadir, else the DatabaseDirectory of its
// --config-file or of /etc/clamav/freshclam.conf). A running daemon alone
// is not enough: its databases must also be current, that is at most
// seven days old (ClamAV's own limit before it warns that a database is
// outdated) by the build time in the header of the daily database, or,
// without a signed daily database, by the newest database file's
// modification time. A daemon that cannot reach its mirrors (a proxy only
// the user knows, say) thus does not keep the user from updating.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace vtupdate {

inline constexpr char kFreshclamUnit[] = "clamav-freshclam.service";
inline constexpr long long kCurrentSeconds = 7LL * 24 * 60 * 60;

// The header of a signed database (cvd, cld, cud):
// "ClamAV-VDB:build time:version:signatures:level:md5:signature:builder:stime".
struct SignedHeader {
  long version = -1;
  long signatures = -1;
  long long built = 0;  // seconds since the epoch (the header's stime)
};
bool ReadSignedHeader(const std::string& path, SignedHeader* out);

// The DatabaseDirectory of a freshclam configuration file; freshclam's
// default /var/lib/clamav when the file names none or cannot be read.
std::string ConfiguredFolder(const std::string& confFile);

// The folder a freshclam process with these arguments keeps as a daemon;
// "" when they do not make it a daemon. `defaultConf` is the configuration
// freshclam reads without --config-file.
std::string DaemonFolder(const std::vector<std::string>& argv, const std::string& defaultConf);

struct Keeper {
  std::string who;     // for the user: "the service clamav-freshclam", "the freshclam daemon ..."
  std::string folder;  // the folder it keeps
};

// The freshclam daemons among the processes of `procRoot` ("/proc").
std::vector<Keeper> DaemonKeepers(const std::string& procRoot, const std::string& defaultConf);

struct DatabasesAge {
  bool known = false;  // false: the folder holds no database
  long long time = 0;  // the daily database's build time, else the newest file's mtime
  long dailyVersion = -1;
};
DatabasesAge AgeOf(const std::string& folder);

struct SystemVerdict {
  enum Kind { NotKept, Current, Outdated } kind = NotKept;
  std::string folder;  // the system's folder that decided it
  std::string who;     // its keeper
  DatabasesAge age;
};

// What the system does for `systemFolders`, given the keepers found and
// the time now. Current only when every system folder that holds
// databases is kept and current; Outdated names the first that is kept
// but too old; NotKept the first that nobody keeps.
SystemVerdict JudgeSystem(const std::vector<std::string>& systemFolders,
                          const std::vector<Keeper>& keepers, std::time_t now);

// The folders of a list of VirusBase masks, each once, in their order.
std::vector<std::string> MaskFolders(const std::vector<std::string>& masks);

// Whether two names lead to the same folder.
bool SameFolder(const std::string& a, const std::string& b);

}  // namespace vtupdate
