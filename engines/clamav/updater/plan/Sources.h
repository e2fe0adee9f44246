// Where the databases come from: the update sources file of the
// installation (/etc/vantorgui-engine-clamav/update-sources.conf), lines
// in the form of freshclam.conf ("Option value", "#" for comments).
//
// The file says only where to fetch from and how: mirrors, custom URLs,
// which official databases, the proxy server. Everything else of
// freshclam's configuration is the updater's to decide for each run (the
// folder, the log, the timeouts, the user, that new files are tested), so
// other options are passed over and named as ignored.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vtupdate {

struct Sources {
  // The options handed to freshclam as they stand, in their order; the
  // custom URLs are kept apart, since each is fetched on its own.
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> customUrls;
  // "Option (line N)" of every line that was passed over.
  std::vector<std::string> ignored;

  // The value of the last `option` among `options`; "" when none.
  std::string Value(std::string_view option) const;
  bool Has(std::string_view option) const;
  // Whether freshclam has databases of the official mirrors to fetch:
  // not all of main, daily and bytecode are excluded (bytecode also by
  // "Bytecode no"), or extra databases are asked for.
  bool WantsOfficial() const;
};

Sources ParseSources(std::string_view text);

// False with `error` set (the reason, from errno) when the file cannot be read.
bool ReadSources(const std::string& file, Sources* out, std::string* error);

// The file name a custom URL gives the database, as freshclam names it:
// everything after its last "/". "" when the URL names no file.
std::string CustomDatabaseName(std::string_view url);

}  // namespace vtupdate
