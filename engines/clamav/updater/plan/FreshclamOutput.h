// Why a freshclam run failed, in one line for the user, from what the run
// printed and how it ended.
//
// freshclam prints "ERROR: " and "WARNING: " before its messages (with
// LogTime a time stamp follows them) and names a failure several times,
// from the most particular reason to "Update failed.". The reason chosen
// is the most particular one: libcurl's message of a failed download, the
// loader's verdict on a file that is not a database, a file the server
// does not have, else the first error line that says more than that the
// update failed; without any, the exit status.
#pragma once

#include <string>
#include <vector>

namespace vtupdate {

// `status`: the exit status, or -signal when a signal ended freshclam.
std::string FailureReason(const std::vector<std::string>& lines, int status);

// One line of freshclam without its time stamp.
std::string WithoutTimeStamp(const std::string& line);

}  // namespace vtupdate
