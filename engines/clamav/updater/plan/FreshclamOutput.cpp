#include "plan/FreshclamOutput.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "plan/Texts.h"

namespace vtupdate {
namespace {

constexpr char kError[] = "ERROR: ";
constexpr char kWarning[] = "WARNING: ";

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// What freshclam says of every failure, whatever the reason.
bool SaysOnlyThatItFailed(const std::string& text) {
  constexpr const char* kGeneral[] = {
      "Update failed",   "Database update process failed",   "Database test FAILED",
      "Can't download ", "Unexpected error when attempting", "Download failed ("};
  return std::any_of(std::begin(kGeneral), std::end(kGeneral),
                     [&](const char* general) { return StartsWith(text, general); });
}

struct Message {
  bool error = false;
  bool warning = false;
  std::string text;
};

Message Read(const std::string& line) {
  Message m;
  std::string rest = line;
  if (StartsWith(rest, kError)) {
    m.error = true;
    rest.erase(0, std::strlen(kError));
  } else if (StartsWith(rest, kWarning)) {
    m.warning = true;
    rest.erase(0, std::strlen(kWarning));
  }
  m.text = Trimmed(WithoutTimeStamp(rest));
  return m;
}

}  // namespace

std::string WithoutTimeStamp(const std::string& line) {
  // "Mon Dec 21 06:51:13 2026 -> ": asctime's 24 characters and the arrow.
  constexpr std::size_t kStamp = 24;
  if (line.size() >= kStamp + 4 && line.compare(kStamp, 4, " -> ") == 0 && line[2] != ' ' &&
      line[13] == ':' && line[16] == ':') {
    return line.substr(kStamp + 4);
  }
  return line;
}

std::string FailureReason(const std::vector<std::string>& lines, int status) {
  std::string curl, notLoaded, firstError, processFailed;
  bool notFound = false;
  for (const std::string& line : lines) {
    const Message m = Read(line);
    // A download failure comes as two messages on one line:
    // "Download failed (7) ERROR: <time> ->  Message: Couldn't connect to server".
    const std::size_t message = line.find("Message: ");
    if (m.error && message != std::string::npos) {
      curl = Trimmed(line.substr(message + std::strlen("Message: ")));
    } else if (m.error && StartsWith(m.text, "Failed to load new database: ")) {
      notLoaded = m.text.substr(std::strlen("Failed to load new database: "));
    } else if (m.warning && m.text.find("file not found") != std::string::npos) {
      notFound = true;
    } else if (m.error && StartsWith(m.text, "Database update process failed: ")) {
      processFailed = m.text.substr(std::strlen("Database update process failed: "));
    } else if (m.error && firstError.empty() && !m.text.empty() && !SaysOnlyThatItFailed(m.text)) {
      firstError = m.text;
    }
  }
  if (!curl.empty()) return curl;
  if (!notLoaded.empty()) {
    // TRANSLATORS: %s is libclamav's reason, such as "Malformed database".
    return Printf(_("the file fetched is not a database ClamAV can load (%s)"), notLoaded.c_str());
  }
  if (notFound) return _("the server does not have the file");
  if (!firstError.empty()) return firstError;
  if (!processFailed.empty()) return processFailed;
  if (status < 0) return Printf(_("freshclam was ended by signal %d"), -status);
  return Printf(_("freshclam ended with exit status %d"), status);
}

}  // namespace vtupdate
