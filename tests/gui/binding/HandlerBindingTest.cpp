// Every handler that an interface file names must exist in the program:
// libglade only warns at run time about a missing one, and the window then
// silently ignores the user. This binary links all of the program's
// objects with the same export rules as the executable.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> HandlersOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  static const std::regex kHandler("handler=\"([^\"]+)\"");
  std::set<std::string> names;
  for (std::sregex_iterator it(s.begin(), s.end(), kHandler), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

TEST(HandlerBinding, EveryHandlerOfEveryInterfaceFileIsExported) {
  const std::filesystem::path glade = std::filesystem::path(VT_SOURCE_DATA_DIR) / "glade";
  ASSERT_TRUE(std::filesystem::is_directory(glade)) << glade;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(glade)) {
    if (entry.path().extension() != ".glade") continue;
    ++files;
    for (const std::string& name : HandlersOf(entry.path())) {
      // gtk_main_quit and friends come from the toolkit itself.
      EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr)
          << entry.path().filename().string() << " names the missing handler " << name;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
