// The canonical absolute name of a path: the identity of a scanned object.
#pragma once

#include <string>

// `path` made absolute against the working directory, with "." and ".."
// components and symbolic links resolved. Where resolution meets a
// component that does not exist or cannot be examined, the result is the
// canonical form of the part before it, a "/" and that component; later
// components are dropped. So a file that has just been deleted or moved
// away keeps the name it had. Empty for an empty path, and for a relative
// one while the working directory cannot be determined.
std::string RealPath(const std::string& path);
