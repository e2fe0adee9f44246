// One window per session: real processes of a small program that links the
// module as the real one does, on a session bus of the test's own.
#include "desktop/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/unit/desktop/Child.h"
#include "tests/unit/desktop/PrivateBus.h"

namespace {

using desktoptest::Child;
using Strings = std::vector<std::string>;

std::string Escaped(const std::string& path) {
  char* escaped = g_strescape(path.c_str(), nullptr);
  std::string text = escaped;
  g_free(escaped);
  return text;
}

std::string Line(bool scan, const Strings& paths, const Strings& missing) {
  auto joined = [](const Strings& list) {
    std::string text;
    for (const std::string& p : list) text += (text.empty() ? "" : "|") + Escaped(p);
    return text;
  };
  return std::string("line scan=") + (scan ? "1" : "0") + " paths=" + joined(paths) +
         " missing=" + joined(missing);
}

// The object path GIO gives an application id.
std::string ObjectPath(const std::string& id) {
  std::string path = "/" + id;
  for (char& c : path) {
    if (c == '.') c = '/';
  }
  return path;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b", "-odd\xff name"}) {
      ASSERT_TRUE(testsupport::WriteFile(first_ / name, "x"));
      ASSERT_TRUE(testsupport::WriteFile(second_ / name, "x"));
    }
  }

  // What the program would have from a desktop session: the bus (or none),
  // and nothing that could lead GIO to another bus.
  Strings Environment(const std::string& bus_address) const {
    Strings env{"HOME=" + home_.path(), "PATH=/usr/bin:/bin", "LC_ALL=C",
                "XDG_RUNTIME_DIR=" + home_.path()};
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    if (!bus_address.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_address);
    // The sanitizers' settings of the test run reach the probe too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
  }

  std::unique_ptr<Child> Probe(const std::string& bus, int lines, const Strings& args,
                               const std::string& cwd,
                               const std::string& id = desktop::kApplicationId) {
    Strings argv{VT_INSTANCE_PROBE, id, std::to_string(lines)};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv, Environment(bus), cwd);
  }

  static std::string Next(Child& child) {
    bool ok = false;
    std::string line = child.NextLine(&ok);
    EXPECT_TRUE(ok) << "no line; standard error: " << child.Errors();
    return line;
  }

  // More for the next probe's environment.
  Strings extra_env_;
  testsupport::TempDir home_{"vt-instance-home"};
  testsupport::TempDir first_{"vt-instance-a"};
  testsupport::TempDir second_{"vt-instance-b"};
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsPathsToTheFirstAndEndsWithZero) {
  desktoptest::PrivateBus bus;
  auto primary = Probe(bus.address(), 3, {"--", "a"}, first_.path());
  EXPECT_EQ(Next(*primary), "primary bus=1");
  EXPECT_EQ(Next(*primary), Line(false, {first_ / "a"}, {}));

  // From another folder, with --scan, an odd name and one that is not there.
  auto second =
      Probe(bus.address(), 1, {"--scan", "--", "b", "-odd\xff name", "nope"}, second_.path());
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(Next(*second), "handed-over 0");
  EXPECT_NE(second->Errors().find(second_ / "nope"), std::string::npos) << second->Errors();
  EXPECT_EQ(second->Errors().find("CRITICAL"), std::string::npos) << second->Errors();
  EXPECT_EQ(Next(*primary),
            Line(true, {second_ / "b", second_ / "-odd\xff name"}, {second_ / "nope"}));

  // A start without paths still reaches the window, to bring it forward;
  // one from a launcher brings the desktop's start-up id along.
  extra_env_ = {"DESKTOP_STARTUP_ID=launcher-4711_TIME1234"};
  auto third = Probe(bus.address(), 1, {}, second_.path());
  extra_env_.clear();
  EXPECT_EQ(third->Wait(), 0);
  EXPECT_EQ(Next(*primary), Line(false, {}, {}) + " startup=launcher-4711_TIME1234");
  EXPECT_EQ(primary->Wait(), 0);

  // Once the first has gone, the next start is the window.
  auto next = Probe(bus.address(), 1, {"b"}, second_.path());
  EXPECT_EQ(Next(*next), "primary bus=1");
  EXPECT_EQ(Next(*next), Line(false, {second_ / "b"}, {}));
  EXPECT_EQ(next->Wait(), 0);
}

TEST_F(SingleInstanceTest, TheDesktopCanBringTheWindowForwardButNotSendItNonsense) {
  desktoptest::PrivateBus bus;
  auto primary = Probe(bus.address(), 2, {"a"}, first_.path());
  EXPECT_EQ(Next(*primary), "primary bus=1");
  EXPECT_EQ(Next(*primary), Line(false, {first_ / "a"}, {}));

  GDBusConnection* caller = bus.Connect();
  // Anyone on the bus can call: a wrong command line is answered as wrong
  // and the window hears nothing of it.
  const char* bogus[] = {"VantorGUI_Unix", "--bogus", nullptr};
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      caller, desktop::kApplicationId, ObjectPath(desktop::kApplicationId).c_str(),
      "org.gtk.Application", "CommandLine",
      g_variant_new("(o@aay@a{sv})", "/", g_variant_new_bytestring_array(bogus, -1),
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
      G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
  ASSERT_TRUE(reply) << error->message;
  int status = -1;
  g_variant_get(reply, "(i)", &status);
  g_variant_unref(reply);
  EXPECT_EQ(status, 1);

  // The desktop's activation (a launcher, `gapplication launch`).
  reply = g_dbus_connection_call_sync(
      caller, desktop::kApplicationId, ObjectPath(desktop::kApplicationId).c_str(),
      "org.freedesktop.Application", "Activate",
      g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, &error);
  ASSERT_TRUE(reply) << error->message;
  g_variant_unref(reply);
  EXPECT_EQ(Next(*primary), Line(false, {}, {}));
  EXPECT_EQ(primary->Wait(), 0);
  g_object_unref(caller);
}

// A demo or test installation beside the real one: each keeps its own
// window, and a start of one never reaches the other's.
TEST_F(SingleInstanceTest, APrivateRootHasAWindowOfItsOwn) {
  EXPECT_EQ(desktop::ApplicationIdFor(""), desktop::kApplicationId);
  const Strings roots{"/home/u/build/demo/root", "/home/u/build/other/root", "/tmp/r"};
  Strings ids;
  for (const std::string& root : roots) {
    const std::string id = desktop::ApplicationIdFor(root);
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
    EXPECT_EQ(id, desktop::ApplicationIdFor(root)) << "the id of a root changes between starts";
    for (const std::string& other : ids) EXPECT_NE(id, other);
    EXPECT_NE(id, desktop::kApplicationId);
    ids.push_back(id);
  }

  desktoptest::PrivateBus bus;
  auto real = Probe(bus.address(), 1, {"a"}, first_.path());
  EXPECT_EQ(Next(*real), "primary bus=1");
  auto demo = Probe(bus.address(), 1, {"b"}, second_.path(), ids[0]);
  EXPECT_EQ(Next(*demo), "primary bus=1");
  EXPECT_EQ(Next(*demo), Line(false, {second_ / "b"}, {}));
  EXPECT_EQ(Next(*real), Line(false, {first_ / "a"}, {}));
  EXPECT_EQ(demo->Wait(), 0);
  EXPECT_EQ(real->Wait(), 0);
}

TEST_F(SingleInstanceTest, WithoutASessionBusEveryStartRunsOnItsOwn) {
  auto one = Probe("", 1, {"a"}, first_.path());
  auto two = Probe("", 1, {"--scan", "b"}, second_.path());
  EXPECT_EQ(Next(*one), "primary bus=0");
  EXPECT_EQ(Next(*two), "primary bus=0");
  EXPECT_EQ(Next(*one), Line(false, {first_ / "a"}, {}));
  EXPECT_EQ(Next(*two), Line(true, {second_ / "b"}, {}));
  EXPECT_EQ(one->Wait(), 0);
  EXPECT_EQ(two->Wait(), 0);
  EXPECT_EQ(one->Errors(), "");
}

}  // namespace
