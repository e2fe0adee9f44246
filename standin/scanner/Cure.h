// Curing a file: the bytes of the signatures found are cut out, and the
// result replaces the file atomically (a file beside it, then rename), so
// that a failure leaves the original untouched.
#pragma once

#include <string>
#include <vector>

#include "engine/Signatures.h"

namespace standin {

// Files larger than this are not read into memory to be cured.
inline constexpr long long kMaxCureBytes = 1LL << 30;

bool CureFile(const std::string& path, const std::vector<const Signature*>& signatures,
              std::string* error);

}  // namespace standin
