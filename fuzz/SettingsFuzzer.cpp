// Arbitrary bytes as a settings file: reading never crashes, hangs or
// grows without bound, and what was read survives a write and a second
// read as far as the format can carry it (RoundTrip.h), after which it no
// longer changes.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "FuzzCheck.h"
#include "RoundTrip.h"
#include "config/ConfHolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The defaults are built on HOME; a fixed one makes every finding
  // reproducible on another machine.
  setenv("HOME", "/home/fuzz", 1);
  fuzz::SilenceStdErrStream();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchFile("settings");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ConfHolder read;
  fuzz::Require(read.ReadIniFile(input), [] { return std::string("ReadIniFile failed"); });
  // Values that came from a file settle after one more round.
  fuzz::CheckRoundTrip(read, 1);
  return 0;
}
