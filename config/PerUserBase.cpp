/*
 * Derives the per-user base folder from HOME afresh at each call, caching nothing.
 */
#include "config/PerUserBase.h"

#include <cstdlib>

bool HomeIsSet() {
  const char* home = std::getenv("HOME");
  return home && *home;
}

std::string PerUserBase() {
  const char* home = std::getenv("HOME");
  return std::string(HomeIsSet() ? home : "/tmp/") + "/.vantor/";
}
