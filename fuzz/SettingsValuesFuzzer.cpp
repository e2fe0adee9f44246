// Any values the program can hold, set through the typed setters as the
// dialogs do, written as a settings file and read back: what the format
// can carry comes back (RoundTrip.h), nothing else is disturbed, and what
// came back settles.
//
// Input: records separated by 0x1e, fields by 0x1f. The first field is a
// catalogue key (a record with another first field is skipped); the
// fields after it are the value: the first one for a scalar (a decimal
// number for an int, "Yes"/"1" or anything else for a bool), every one an
// item for a list.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "RoundTrip.h"
#include "config/ConfHolder.h"

namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (std::string::size_type at; (at = s.find(separator, start)) != std::string::npos;
       start = at + 1) {
    parts.push_back(s.substr(start, at - start));
  }
  parts.push_back(s.substr(start));
  return parts;
}

int ToInt(const std::string& text) {
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HOME", "/home/fuzz", 1);
  fuzz::SilenceStdErrStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using VS = ConfHolder::VariableStore;
  ConfHolder conf;
  for (const std::string& record :
       Split(std::string(reinterpret_cast<const char*>(data), size), '\x1e')) {
    const std::vector<std::string> fields = Split(record, '\x1f');
    const auto found = conf.Variables().find(fields[0]);
    if (found == conf.Variables().end()) continue;
    const std::string& key = fields[0];
    const std::string value = fields.size() > 1 ? fields[1] : std::string();
    switch (found->second.type) {
      case VS::TypeInt:
        conf.SetValueI(key, ToInt(value));
        break;
      case VS::TypeBool:
        conf.SetValueB(key, value == "Yes" || value == "1");
        break;
      case VS::TypeString:
      case VS::TypeWord:
        conf.SetValueS(key, value);
        break;
      case VS::TypeStringList:
      case VS::TypeWordList:
        conf.GetValueV(key).assign(fields.begin() + 1, fields.end());
        break;
      case VS::TypeNone:
        break;
    }
  }
  // A set value can need one more round than a read one: a word list item
  // holding a comma comes back as two items, and when the second is empty
  // and last, or the first is a lone "=", that list is not one the format
  // holds either (QuotedForm.h); the next round drops what it cannot hold.
  fuzz::CheckRoundTrip(conf, 2);
  return 0;
}
