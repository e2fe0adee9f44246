// The configuration file of one freshclam run, written by the updater for
// that run alone.
//
// freshclam reads "Option value" lines and takes the value without the
// blanks around it. A folder or log file name is written as it is, so one
// with a control character (a line feed would start an option of its
// own) or a blank at either end is refused. The proxy login and password
// are percent-encoded: freshclam hands them to libcurl, which decodes
// them, so every byte of them arrives as it was typed and none can end
// the line.
#pragma once

#include <string>
#include <string_view>

#include "plan/Sources.h"

namespace vtupdate {

struct Proxy {
  std::string server;  // as freshclam takes it, with a scheme if it had one
  std::string port;    // "" when the URL gave none
  std::string login;
  std::string password;
};

// The server and port of a proxy URL from the environment
// ("http://user:secret@proxy.example:3128/", "proxy.example:8080",
// "socks5h://[::1]:1080"); its login and password are left out. False
// when the URL names no host.
bool ParseProxyUrl(std::string_view url, Proxy* out);

// Every byte but letters and digits as %XX.
std::string PercentEncoded(std::string_view text);

// Whether freshclam reads `value` back as it was written.
bool FitsOnALine(std::string_view value);

struct RunPlan {
  std::string databaseFolder;
  std::string logFile;  // "": freshclam writes no log
  int timeout = 0;      // seconds, for connecting and for a download that stalls; 0: freshclam's
  std::string owner;    // the user freshclam stays (it drops root for this one)
  // The proxy server and port when the sources name none (from the
  // environment), and the login and password of the user's settings.
  Proxy proxy;
  // "": a run for the official databases of `sources`; else a run that
  // fetches this custom URL and nothing else.
  std::string customUrl;
};

// The text of the configuration. False, with `error` naming the value,
// when the plan holds a value freshclam would read otherwise.
bool ConfigText(const RunPlan& plan, const Sources& sources, std::string* text, std::string* error);

// Whether a run of `sources` with `plan.proxy` goes through a proxy that
// the login and password are given to.
bool ProxyGetsLogin(const RunPlan& plan, const Sources& sources);

}  // namespace vtupdate
