// How many signature records the scanner's databases hold.
#pragma once

#include <string>
#include <vector>

namespace vtupdate {

// The signatures libclamav counts in `files` (databases it cannot count
// add nothing).
long CountRecords(const std::vector<std::string>& files);

}  // namespace vtupdate
