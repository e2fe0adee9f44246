#include "cli/ScheduleQuote.h"

#include "config/ShellQuote.h"
#include "history/Escape.h"

namespace schedule {

namespace {

std::string Quoted(const std::string& word, bool variables) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < word.size();) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    const std::size_t len = history::Utf8SequenceAt(word, i);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '%' || (c == '$' && variables)) {
      out += static_cast<char>(c);
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || len == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out.append(word, i, len);
      i += len;
      continue;
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace

std::string SystemdWord(const std::string& word) {
  return Quoted(word, true);
}

std::string SystemdProgram(const std::string& path) {
  return Quoted(path, false);
}

std::string SystemdCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    if (line.empty()) {
      line = SystemdProgram(a);
      continue;
    }
    line += ' ';
    line += SystemdWord(a);
  }
  return line;
}

std::string SystemdText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%')
      out += "%%";
    else if (c == '\n' || c == '\r')
      out += ' ';
    else
      out += c;
  }
  return out;
}

std::optional<std::string> CronWord(const std::string& word) {
  if (word.find_first_of("\n\r") != std::string::npos) return std::nullopt;
  const std::string quoted = ShellQuote::WordIfNeeded(word);
  // Cron takes "\%" for a "%" and hands the rest to the shell as it is. In
  // single quotes a backslash would stay, so the quote is closed first;
  // the quote before the backslash also keeps cron from reading a
  // backslash of the name as the start of "\%".
  const bool inQuotes = !quoted.empty() && quoted[0] == '\'';
  std::string out;
  for (char c : quoted) {
    if (c == '%')
      out += inQuotes ? "'\\%'" : "\\%";
    else
      out += c;
  }
  return out;
}

std::optional<std::string> CronCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    const std::optional<std::string> word = CronWord(a);
    if (!word) return std::nullopt;
    if (!line.empty()) line += ' ';
    line += *word;
  }
  return line;
}

}  // namespace schedule
