// Loading the virus bases that the VirusBase masks name, and the engine's
// version from the engine file.
#pragma once

#include <string>
#include <vector>

#include "engine/Signatures.h"

namespace standin {

// Every regular file (links followed) that one of the masks matches, in
// mask order and by name within a folder, each file once. A mask's last
// component may hold "*" and "?"; a mask without a folder matches nothing.
std::vector<std::string> BaseFiles(const std::vector<std::string>& masks);

// The "version=" line of the engine file, or "unknown".
std::string EngineVersion(const std::string& enginePath);

}  // namespace standin
