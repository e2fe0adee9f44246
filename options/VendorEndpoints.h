// The vendor's support channels and the programs that reach them, as the
// installation configured them (app/InstallPaths.h).
#pragma once

#include <string>

#include "app/InstallPaths.h"

namespace vendor {

inline constexpr const char* BugReportAddress = paths::BugReportAddress;
inline constexpr const char* SupportPage = paths::SupportPage;
inline constexpr const char* ForumPage = paths::ForumPage;
inline constexpr const char* HomePage = paths::HomePage;

inline std::string MailProgram() {
  return paths::MailProgram;
}
inline std::string SendPrProgram() {
  return paths::SendPrProgram;
}

}  // namespace vendor
