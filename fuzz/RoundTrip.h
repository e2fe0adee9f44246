// Writes a configuration to a settings file, reads it into a fresh object,
// and checks what the format promises:
//  - the file is exactly what the writer's layout says for these values;
//  - every value that the format can hold (QuotedForm.h) comes back, and
//    the line of a [Scanner] variable that came back clears its commented
//    flag;
//  - a value that cannot come back does not take any other value with it;
//  - what came back is stable: writing and reading it again changes
//    nothing (after `settleRounds` rounds at most).
// Aborts with a description when a check fails.
#pragma once

#include "config/ConfHolder.h"

namespace fuzz {

void CheckRoundTrip(ConfHolder& written, int settleRounds);

// A scratch file of this process for `what`, on a memory file system when
// there is one.
std::string ScratchFile(const char* what);

}  // namespace fuzz
