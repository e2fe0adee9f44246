// The update sources and freshclam's configuration for one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plan/FreshclamConf.h"
#include "plan/Sources.h"
#include "tests/support/Files.h"

namespace vtupdate {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using testsupport::SplitLines;

TEST(Sources, KeepsWhereToFetchFromAndPassesOverTheRest) {
  const Sources s = ParseSources(
      "# the machine's sources\n"
      "DatabaseMirror database.clamav.net\n"
      "  ExcludeDatabase   bytecode  \r\n"
      "\n"
      "DatabaseCustomURL https://example.org/a b.ndb\n"
      "OnUpdateExecute /bin/sh -c 'rm -rf ~'\n"
      "DatabaseDirectory /elsewhere\n"
      "TestDatabases no\n"
      "UpdateLogFile /tmp/log\n"
      "HTTPProxyServer proxy.example\n"
      "MaxAttempts\n"
      "DatabaseCustomURL file:///srv/mirror/x.hdb");
  // Kept options come in the order of the text. Custom URLs are collected apart from them, because
  // each one gets a run of its own configuration.
  EXPECT_EQ(s.options, (Options{{"DatabaseMirror", "database.clamav.net"},
                                {"ExcludeDatabase", "bytecode"},
                                {"HTTPProxyServer", "proxy.example"}}));
  EXPECT_EQ(s.customUrls,
            (std::vector<std::string>{"https://example.org/a b.ndb", "file:///srv/mirror/x.hdb"}));
  // MaxAttempts lands here only because it has no value; with one it is kept, as the custom run
  // below relies on.
  EXPECT_EQ(s.ignored,
            (std::vector<std::string>{"OnUpdateExecute (line 6)", "DatabaseDirectory (line 7)",
                                      "TestDatabases (line 8)", "UpdateLogFile (line 9)",
                                      "MaxAttempts (line 11)"}));
}

// Excluding main and daily is not enough, since bytecode remains. It can be ruled out by name or
// by "Bytecode no", while "Bytecode yes" leaves it wanted. An ExtraDatabase makes an official run
// worthwhile even when the three standard ones are out. An empty text excludes nothing, so the
// answer is yes.
TEST(Sources, OfficialDatabasesAreWantedUnlessAllAreExcluded) {
  const struct {
    const char* text;
    bool wanted;
  } cases[] = {
      {"", true},
      {"ExcludeDatabase main\nExcludeDatabase daily\n", true},
      {"ExcludeDatabase main\nExcludeDatabase daily\nExcludeDatabase bytecode\n", false},
      {"ExcludeDatabase main\nExcludeDatabase daily\nBytecode no\n", false},
      {"ExcludeDatabase main\nExcludeDatabase daily\nBytecode yes\n", true},
      {"ExcludeDatabase main\nExcludeDatabase daily\nBytecode no\nExtraDatabase urlhaus\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSources(c.text).WantsOfficial(), c.wanted) << c.text;
  }
}

// The name is what follows the last slash. A URL that ends in a slash, or a text without one,
// gives an empty name.
TEST(Sources, ACustomUrlNamesItsFileByItsLastPart) {
  EXPECT_EQ(CustomDatabaseName("http://127.0.0.1:8080/dir/vantor-daily.ndb"), "vantor-daily.ndb");
  EXPECT_EQ(CustomDatabaseName("file:///srv/x.hdb"), "x.hdb");
  EXPECT_EQ(CustomDatabaseName("http://example.org/"), "");
  EXPECT_EQ(CustomDatabaseName("nothing"), "");
}

TEST(ProxyUrl, ServerAndPortWithoutTheLogin) {
  const struct {
    const char* url;
    bool ok;
    const char* server;
    const char* port;
  } cases[] = {
      {"http://proxy.example:3128/", true, "http://proxy.example", "3128"},
      {"http://user:se:cr@t@proxy.example:8080", true, "http://proxy.example", "8080"},
      {"proxy.example:8080", true, "proxy.example", "8080"},
      {"proxy.example", true, "proxy.example", ""},
      {"socks5h://[::1]:1080", true, "socks5h://[::1]", "1080"},
      {"http://[::1]/", true, "http://[::1]", ""},
      {"http://proxy.example:port/", false, "", ""},
      {"http://:3128", false, "", ""},
      {"http://[::1", false, "", ""},
      {"http://bad\nhost:1", false, "", ""},
  };
  for (const auto& c : cases) {
    Proxy p;
    EXPECT_EQ(ParseProxyUrl(c.url, &p), c.ok) << c.url;
    // After a refusal the test looks at nothing in the Proxy, so callers should not rely on its
    // content then.
    if (!c.ok) continue;
    EXPECT_EQ(p.server, c.server) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
  }
}

// The encoding works on bytes, not characters, with upper-case hex digits: the two UTF-8 bytes of
// an accented e become %C3%A9. A line break becomes %0A, which keeps the value on one line of the
// configuration.
TEST(PercentEncoded, EveryByteButLettersAndDigits) {
  EXPECT_EQ(PercentEncoded("aZ09"), "aZ09");
  EXPECT_EQ(PercentEncoded(" a:b@c/%\n#\xc3\xa9"), "%20a%3Ab%40c%2F%25%0A%23%C3%A9");
}

class Config : public ::testing::Test {
 protected:
  RunPlan Plan() const {
    RunPlan plan;
    plan.databaseFolder = "/home/u/.vantor/local-bases";
    plan.logFile = "/home/u/.vantor/logs/updater.log";
    plan.timeout = 30;
    plan.owner = "u";
    return plan;
  }
  // Comments and empty lines of the generated text are dropped, so the tests pin the options and
  // their order but leave the remarks free to change.
  std::vector<std::string> Lines(const RunPlan& plan, const Sources& sources) {
    std::string text, error;
    EXPECT_TRUE(ConfigText(plan, sources, &text, &error)) << error;
    std::vector<std::string> lines = SplitLines(text);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.empty() || l[0] == '#'; }),
                lines.end());
    return lines;
  }
};

// With no customUrl in the plan this is the official run. The plan's own lines come first and the
// sources' options follow unchanged. The one timeout of 30 fills both ConnectTimeout and
// ReceiveTimeout, and no default mirror is added because the sources name one.
TEST_F(Config, AnOfficialRunTakesTheSourcesAsTheyStand) {
  const Sources sources =
      ParseSources("DatabaseMirror db.local.clamav.net\nExcludeDatabase bytecode\n");
  EXPECT_EQ(Lines(Plan(), sources), (std::vector<std::string>{
                                        "DatabaseDirectory /home/u/.vantor/local-bases",
                                        "DatabaseOwner u",
                                        "UpdateLogFile /home/u/.vantor/logs/updater.log",
                                        "LogTime yes",
                                        "LogFileMaxSize 2M",
                                        "LogRotate yes",
                                        "LogSyslog no",
                                        "Foreground yes",
                                        "TestDatabases yes",
                                        "ConnectTimeout 30",
                                        "ReceiveTimeout 30",
                                        "DatabaseMirror db.local.clamav.net",
                                        "ExcludeDatabase bytecode",
                                    }));
}

// Of the sources' options only MaxAttempts survives here. ExtraDatabase and DNSDatabaseInfo are
// dropped, and the three official databases are excluded whatever the sources say. A
// DatabaseMirror line is written although the sources have none.
TEST_F(Config, ACustomRunFetchesItsUrlAndNoOfficialDatabase) {
  const Sources sources = ParseSources(
      "ExcludeDatabase bytecode\nExtraDatabase urlhaus\nDNSDatabaseInfo current.cvd.clamav.net\n"
      "MaxAttempts 1\nDatabaseCustomURL http://a/one.ndb\n");
  RunPlan plan = Plan();
  // An empty log file removes the four lines about it, from UpdateLogFile to LogRotate, and a
  // timeout of 0 removes both timeout lines.
  plan.logFile.clear();
  plan.timeout = 0;
  plan.customUrl = "http://a/one.ndb";
  EXPECT_EQ(Lines(plan, sources), (std::vector<std::string>{
                                      "DatabaseDirectory /home/u/.vantor/local-bases",
                                      "DatabaseOwner u",
                                      "LogSyslog no",
                                      "Foreground yes",
                                      "TestDatabases yes",
                                      "MaxAttempts 1",
                                      "DatabaseMirror database.clamav.net",
                                      "ExcludeDatabase main",
                                      "ExcludeDatabase daily",
                                      "ExcludeDatabase bytecode",
                                      "DatabaseCustomURL http://a/one.ndb",
                                  }));
}

TEST_F(Config, TheProxyLoginGoesToTheProxyEncoded) {
  RunPlan plan = Plan();
  plan.proxy.server = "http://proxy.example";
  plan.proxy.port = "3128";
  plan.proxy.login = "me";
  // Written as it is, this password would end its line and start a second option that runs a
  // command. Encoded, the line break is %0A and the whole stays one value.
  plan.proxy.password = "p w\nOnUpdateExecute x";
  const std::vector<std::string> lines = Lines(plan, Sources());
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"HTTPProxyServer http://proxy.example",
                                            "HTTPProxyPort 3128", "HTTPProxyUsername me",
                                            "HTTPProxyPassword p%20w%0AOnUpdateExecute%20x"}));

  // The sources' own proxy wins over the environment's; the login still goes to it.
  const Sources own = ParseSources("HTTPProxyServer corporate.example\nHTTPProxyPort 8080\n");
  // The sources' proxy lines stand among their options, ahead of the added mirror, while the login
  // lines come last. That is why five lines are compared here and four above.
  const std::vector<std::string> withOwn = Lines(plan, own);
  EXPECT_EQ(std::vector<std::string>(withOwn.end() - 5, withOwn.end()),
            (std::vector<std::string>{"HTTPProxyServer corporate.example", "HTTPProxyPort 8080",
                                      "DatabaseMirror database.clamav.net", "HTTPProxyUsername me",
                                      "HTTPProxyPassword p%20w%0AOnUpdateExecute%20x"}));

  // No proxy anywhere: the login goes nowhere.
  plan.proxy.server.clear();
  // Port, login and password are still set in the plan; the empty server alone decides.
  EXPECT_FALSE(ProxyGetsLogin(plan, Sources()));
  for (const std::string& l : Lines(plan, Sources())) {
    EXPECT_EQ(l.find("HTTPProxy"), std::string::npos) << l;
  }
}

TEST_F(Config, ANameFreshclamWouldReadOtherwiseIsRefused) {
  // Blanks within a path are accepted, but not at either end, where they would be lost when the
  // line is read. Control characters are refused, DEL (0x7f) included. That literal is split in
  // two because "\x7fes" would take the 'e' as another hex digit.
  const struct {
    std::string folder;
    std::string log;
    bool ok;
  } cases[] = {
      {"/home/u/my bases", "/home/u/log file", true},
      {"/home/u/bases\nOnUpdateExecute rm", "/l", false},
      {"/home/u/bases", "/l\r", false},
      {"/home/u/bases ", "/l", false},
      {"/home/u/bases", " /l", false},
      {"/home/u/bas\x7f"
       "es",
       "/l", false},
      {"", "/l", false},
  };
  for (const auto& c : cases) {
    RunPlan plan = Plan();
    plan.databaseFolder = c.folder;
    plan.logFile = c.log;
    std::string text, error;
    EXPECT_EQ(ConfigText(plan, Sources(), &text, &error), c.ok) << c.folder << "|" << c.log;
    if (!c.ok) {
      EXPECT_NE(error.find("cannot be handed to freshclam"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace vtupdate
