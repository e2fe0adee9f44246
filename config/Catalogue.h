// The fixed catalogue of configuration variables (keys, types, sections,
// marks). Private to config/: the rest of the program reaches variables
// through ConfHolder by key.
#pragma once

#include <cstddef>
#include <string>

#include "ConfHolder.h"

namespace catalogue {

struct Entry {
  const char* key;
  ConfHolder::VariableStore::VarType type;
  unsigned long long param;  // section bit | marks
};

// Every variable, in byte-wise key order.
extern const Entry kEntries[];
extern const std::size_t kEntryCount;

// The program's own settings version, written as VERSION.
inline constexpr char kProgramVersion[] = "2.1";

// The updater's notification command: appends the separator line and then
// its standard input to infoFile. Run by a shell, so an awkward name is
// quoted; a plain one stays bare.
std::string UpdaterMailCommand(const std::string& infoFile);

}  // namespace catalogue
