// The vendor's support channels, as the installation configured them
// (config/InstallPaths.h).
#pragma once

#include "config/InstallPaths.h"

namespace vendor {

inline constexpr const char* BugReportAddress = paths::BugReportAddress;
inline constexpr const char* SupportPage = paths::SupportPage;
inline constexpr const char* ForumPage = paths::ForumPage;
inline constexpr const char* HomePage = paths::HomePage;

}  // namespace vendor
