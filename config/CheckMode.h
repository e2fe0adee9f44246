// The check modes and their scanner presets.
#pragma once

#include "ConfHolder.h"

enum Mode : int {
  Fast = 0,
  Full = 1,
  Advanced = 2,
};

// Writes the preset of `mode` into conf, unless `mode` is the mode applied
// last in this process (by any configuration). GUI_CheckMode is the
// caller's to store.
void SetMode(ConfHolder& conf, Mode mode);
