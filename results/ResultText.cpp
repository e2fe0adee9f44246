/*
 * Checks bytes by explicit length, so an embedded NUL counts as invalid too and comes back
 * replaced.
 */
#include "results/ResultText.h"

#include <glib.h>

#include <memory>

std::string DisplayText(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), g_free);
  return valid.get();
}
