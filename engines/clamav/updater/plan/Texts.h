// The updater's texts: printf-style formatting of translated messages.
#pragma once

#include <string>

namespace vtupdate {

__attribute__((format(printf, 1, 2))) std::string Printf(const char* format, ...);

}  // namespace vtupdate
