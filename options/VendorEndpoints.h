// The vendor's support channels and the programs that reach them.
//
// MOVING: these are installation settings and belong beside the other fixed
// paths in app/InstallPaths.h (namespace paths), chosen at configure time.
// Until they are there, this header is their one place; nothing else in the
// program spells them out.
#pragma once

#include <string>

#include "app/InstallPaths.h"

namespace vendor {

// Where bug reports and files for analysis are mailed.
inline constexpr char BugReportAddress[] = "bugs@vantor.example";
// The support request form, the user forum and the vendor's home page.
inline constexpr char SupportPage[] = "https://www.vantor.example/support/";
inline constexpr char ForumPage[] = "https://forum.vantor.example/";
inline constexpr char HomePage[] = "https://www.vantor.example/";

// The mail program and send-pr. The real installation finds them through
// the search path; a private root brings its own under <root>/usr/bin.
inline std::string MailProgram() {
  return paths::Root[0] ? std::string(paths::Root) + "/usr/bin/sylpheed" : "sylpheed";
}
inline std::string SendPrProgram() {
  return paths::Root[0] ? std::string(paths::Root) + "/usr/bin/send-pr" : "send-pr";
}

}  // namespace vendor
