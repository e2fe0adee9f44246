#include "plan/FreshclamConf.h"

#include <glib/gi18n-lib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "plan/Texts.h"

namespace vtupdate {
namespace {

// freshclam will not start without a mirror, even for a run that asks the
// mirrors for nothing; this is its own default.
constexpr char kDefaultMirror[] = "database.clamav.net";

// A log past this size is renamed with a time stamp and started anew
// (without LogRotate freshclam would stop writing it instead).
constexpr char kLogLimit[] = "2M";

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ForCustomRunToo(const std::string& option) {
  // A custom run asks the mirrors for nothing: which official databases,
  // DNS and scripted updates do not apply, and an exclusion would make
  // freshclam prune that database from the folder.
  return option != "ExtraDatabase" && option != "ExcludeDatabase" && option != "DNSDatabaseInfo" &&
         option != "ScriptedUpdates" && option != "Bytecode";
}

void Line(std::string* text, const char* option, const std::string& value) {
  *text += option;
  *text += ' ';
  *text += value;
  *text += '\n';
}

}  // namespace

bool ParseProxyUrl(std::string_view url, Proxy* out) {
  std::string scheme;
  const std::size_t sep = url.find("://");
  if (sep != std::string_view::npos) {
    scheme = std::string(url.substr(0, sep + 3));
    url.remove_prefix(sep + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  const std::size_t at = url.rfind('@');
  if (at != std::string_view::npos) url.remove_prefix(at + 1);
  std::string_view host = url, port;
  if (!url.empty() && url.front() == '[') {
    const std::size_t close = url.find(']');
    if (close == std::string_view::npos) return false;
    host = url.substr(0, close + 1);
    std::string_view rest = url.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (const std::size_t colon = url.rfind(':'); colon != std::string_view::npos) {
    host = url.substr(0, colon);
    port = url.substr(colon + 1);
  }
  if (host.empty() || host == "[]" || (!port.empty() && !Digits(port))) return false;
  if (!FitsOnALine(scheme + std::string(host))) return false;
  out->server = scheme + std::string(host);
  out->port = std::string(port);
  return true;
}

std::string PercentEncoded(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

bool FitsOnALine(std::string_view value) {
  if (value.empty() || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
      value.back() == '\t') {
    return false;
  }
  return std::none_of(value.begin(), value.end(),
                      [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

bool ProxyGetsLogin(const RunPlan& plan, const Sources& sources) {
  return !plan.proxy.login.empty() &&
         (sources.Has("HTTPProxyServer") || !plan.proxy.server.empty());
}

bool ConfigText(const RunPlan& plan, const Sources& sources, std::string* text,
                std::string* error) {
  const struct {
    const char* what;
    const std::string& value;
    bool optional;
  } names[] = {
      {_("the database folder"), plan.databaseFolder, false},
      {_("the log file"), plan.logFile, true},
      {_("the user"), plan.owner, false},
      {_("the custom URL"), plan.customUrl, true},
  };
  for (const auto& n : names) {
    if (n.optional && n.value.empty()) continue;
    if (!FitsOnALine(n.value)) {
      // TRANSLATORS: the first %s is e.g. "the database folder", the second its name.
      *error = Printf(_("%s \"%s\" cannot be handed to freshclam: it holds a control character "
                        "or begins or ends with a blank"),
                      n.what, n.value.c_str());
      return false;
    }
  }
  const bool custom = !plan.customUrl.empty();
  std::string out = "# freshclam's configuration for one run of the VantorGUI_Unix updater\n";
  Line(&out, "DatabaseDirectory", plan.databaseFolder);
  Line(&out, "DatabaseOwner", plan.owner);
  if (!plan.logFile.empty()) {
    Line(&out, "UpdateLogFile", plan.logFile);
    Line(&out, "LogTime", "yes");
    // LogRotate only counts when it comes after the size.
    Line(&out, "LogFileMaxSize", kLogLimit);
    Line(&out, "LogRotate", "yes");
  }
  Line(&out, "LogSyslog", "no");
  Line(&out, "Foreground", "yes");
  // A file that libclamav cannot load never replaces the one that works.
  Line(&out, "TestDatabases", "yes");
  if (plan.timeout > 0) {
    Line(&out, "ConnectTimeout", std::to_string(plan.timeout));
    Line(&out, "ReceiveTimeout", std::to_string(plan.timeout));
  }
  bool mirror = false;
  for (const auto& [option, value] : sources.options) {
    if (custom && !ForCustomRunToo(option)) continue;
    mirror = mirror || option == "DatabaseMirror" || option == "PrivateMirror";
    Line(&out, option.c_str(), value);
  }
  if (!mirror) Line(&out, "DatabaseMirror", kDefaultMirror);
  if (!sources.Has("HTTPProxyServer") && !plan.proxy.server.empty()) {
    Line(&out, "HTTPProxyServer", plan.proxy.server);
    if (!plan.proxy.port.empty()) Line(&out, "HTTPProxyPort", plan.proxy.port);
  }
  if (ProxyGetsLogin(plan, sources)) {
    Line(&out, "HTTPProxyUsername", PercentEncoded(plan.proxy.login));
    if (!plan.proxy.password.empty()) {
      Line(&out, "HTTPProxyPassword", PercentEncoded(plan.proxy.password));
    }
  }
  if (custom) {
    for (const char* official : {"main", "daily", "bytecode"}) {
      Line(&out, "ExcludeDatabase", official);
    }
    Line(&out, "DatabaseCustomURL", plan.customUrl);
  }
  *text = out;
  return true;
}

}  // namespace vtupdate
