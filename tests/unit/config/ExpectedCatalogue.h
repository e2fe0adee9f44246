// The catalogue as the settings format defines it, written out by hand so
// that the tests do not take the keys, types and marks from the code under
// test.
#pragma once

#include <vector>

#include "config/ConfHolder.h"

namespace vt_test {

struct ExpectedKey {
  const char* key;
  ConfHolder::VariableStore::VarType type;
  unsigned long param;  // section bit | marks
};

// All 103 keys, in byte-wise ascending key order.
const std::vector<ExpectedKey>& ExpectedCatalogue();

// Compares the value of `key` (of the given type) in two objects.
bool SameValue(const ConfHolder& a, const ConfHolder& b, const ExpectedKey& key);

// The value of one key, printed for failure messages.
std::string Describe(const ConfHolder& conf, const ExpectedKey& key);

}  // namespace vt_test
