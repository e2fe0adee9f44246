/*
 * Both functions return valid input unchanged and otherwise copy GLib's newly allocated
 * replacement into a std::string before the OwnedText holding it goes out of scope.
 */
#include "widgets/DisplayText.h"
#include "config/OwnedText.h"

#include <glib.h>

#include <memory>

std::string DisplayText(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  OwnedText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return valid.get();
}

std::string DisplayFileName(const std::string& name) {
  if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return name;
  OwnedText shown(g_filename_display_name(name.c_str()));
  return shown.get();
}
