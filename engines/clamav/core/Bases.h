// Which ClamAV databases a run loads, from the configuration's VirusBase
// masks.
//
// A mask is a folder and a pattern with "*" and "?" for its last part. The
// files it matches are loaded when they are ClamAV databases by their
// extension (cvd, cld, cud, hdb, hsb, ndb, ldb, yar, ...). A pattern that
// ends in ".vdb" (any case) is the program's own name for "the virus bases
// of this folder", which is what the first-use import writes into every
// user's settings ("~/.vantor/local-bases/*.vdb"): it matches every ClamAV
// database whose name without its extension matches the rest of the
// pattern, so the per-user links to /var/lib/clamav work unchanged.
//
// Several copies of one database (daily.cvd beside daily.cld, or the same
// name in two folders, such as a per-user folder of newer downloads beside
// the system's) load once: the newest copy wins, by the version in the
// header of signed databases, else by modification time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vtclam {

bool IsClamDatabaseName(std::string_view name);

// The version in the header of a signed database (cvd, cld, cud); -1 when
// the file is not one or cannot be read.
long SignedVersion(const std::string& path);

// The database files to load, in the order of the masks (and of the
// names within a folder).
std::vector<std::string> ResolveBases(const std::vector<std::string>& masks);

}  // namespace vtclam
