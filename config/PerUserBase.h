// Where the per-user tree lives: HOME followed by "/.vantor/", with "/tmp/"
// standing in for an unset or empty HOME (the doubled slash is kept on
// purpose: it is the form stored settings hold).
#pragma once

#include <string>

// True when HOME is set and not empty.
bool HomeIsSet();

// The per-user base folder, ending in "/.vantor/".
std::string PerUserBase();
