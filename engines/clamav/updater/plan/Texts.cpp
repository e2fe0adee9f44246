/*
 * Formats into a string that GLib sizes to fit; a null result becomes an empty string.
 */
#include "plan/Texts.h"

#include <glib.h>

#include <cstdarg>

#include "config/OwnedText.h"

namespace vtupdate {

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OwnedText text(g_strdup_vprintf(format, args));
  va_end(args);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace vtupdate
