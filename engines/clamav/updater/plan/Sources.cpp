/*
 * Turns the text of a sources file into options, custom URLs and a list of refused lines, and
 * answers questions about the result. ReadSources loads the whole file and hands it to
 * ParseSources, which sorts each line with Taken and Writable. Value, Has and WantsOfficial then
 * search `options` alone, so a custom URL is invisible to them.
 */
#include "plan/Sources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vtupdate {
namespace {

// Matched by exact spelling, case included. DatabaseCustomURL has to stand here too, or
// ParseSources would refuse the line before it could set the URL apart.
constexpr const char* kTaken[] = {
    "DatabaseMirror",  "PrivateMirror",         "DatabaseCustomURL", "ExtraDatabase",
    "ExcludeDatabase", "DNSDatabaseInfo",       "ScriptedUpdates",   "Bytecode",
    "MaxAttempts",     "CompressLocalDatabase", "HTTPProxyServer",   "HTTPProxyPort",
    "HTTPUserAgent",   "LocalIPAddress",
};

bool Taken(std::string_view option) {
  return std::any_of(std::begin(kTaken), std::end(kTaken),
                     [&](const char* t) { return option == t; });
}

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

// freshclam reads a line as an option, blanks, and the rest as its value
// without the blanks around it; the updater writes values back the same
// way, so a control character in one would change what freshclam reads.
bool Writable(std::string_view value) {
  // The unsigned char lets UTF-8 bytes from 0x80 up pass; as a signed char they would be negative
  // and count as control characters. A tab inside a value is refused.
  return !value.empty() && std::none_of(value.begin(), value.end(),
                                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool No(const std::string& value) {
  return value == "no" || value == "false" || value == "0";
}

}  // namespace

std::string Sources::Value(std::string_view option) const {
  // Searched from the back, so of two HTTPProxyPort lines the later one counts.
  const auto it = std::find_if(options.rbegin(), options.rend(),
                               [&](const auto& o) { return o.first == option; });
  return it == options.rend() ? "" : it->second;
}

bool Sources::Has(std::string_view option) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == option; });
}

bool Sources::WantsOfficial() const {
  // Without a Bytecode line Value gives "", which is not a no, so bytecode is wanted by default.
  bool main = true, daily = true, bytecode = !No(Value("Bytecode"));
  for (const auto& [option, value] : options) {
    if (option == "ExtraDatabase") return true;
    if (option != "ExcludeDatabase") continue;
    if (value == "main") main = false;
    if (value == "daily") daily = false;
    if (value == "bytecode") bytecode = false;
  }
  return main || daily || bytecode;
}

Sources ParseSources(std::string_view text) {
  Sources out;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline: npos + 1 would wrap to 0 and the loop would read the same
    // text forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    while (!line.empty() && (Blank(line.front()) || line.front() == '\r')) line.remove_prefix(1);
    while (!line.empty() && (Blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t split = 0;
    while (split < line.size() && !Blank(line[split])) ++split;
    // "HTTPProxyPort   8080" splits at 13 and leaves "8080"; an option with nothing after it
    // leaves an empty value, which Writable refuses.
    const std::string option(line.substr(0, split));
    std::string_view value = line.substr(split);
    while (!value.empty() && Blank(value.front())) value.remove_prefix(1);
    if (!Taken(option) || !Writable(value)) {
      out.ignored.push_back(option + " (line " + std::to_string(number) + ")");
      continue;
    }
    if (option == "DatabaseCustomURL") {
      out.customUrls.emplace_back(value);
    } else {
      out.options.emplace_back(option, std::string(value));
    }
  }
  return out;
}

bool ReadSources(const std::string& file, Sources* out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file is no error: it sets a fail flag on `text`, not on `in`, and parses to empty
  // Sources.
  if (in.bad()) {
    *error = std::strerror(errno);
    return false;
  }
  *out = ParseSources(text.str());
  return true;
}

std::string CustomDatabaseName(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(url.substr(slash + 1));
}

}  // namespace vtupdate
