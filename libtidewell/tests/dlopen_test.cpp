// Loads the library at run time, as a plug-in host would, without linking
// it: the interface must be reachable by its global-namespace names, and
// _cout must come up on std::cout's buffer when the library is loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "_stream.h"

namespace {

class Loaded : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol up front, so an unresolved one fails here. RTLD_LOCAL keeps
    // the library's names out of the global scope, which is why lookups go through the handle.
    handle = dlopen(TIDEWELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown() runs even after SetUp() failed its assertion, and then there is no handle to
    // close.
    if (handle) {
      EXPECT_EQ(dlclose(handle), 0);
    }
  }
  void* find(const char* name) { return dlsym(handle, name); }
  void* handle = nullptr;
};

TEST_F(Loaded, CoutIsBuiltOnTheStandardOutputBuffer) {
  auto* out = static_cast<_Ostream*>(find("_cout"));
  ASSERT_NE(out, nullptr);
  std::ostream& os = *out;
  EXPECT_EQ(os.rdbuf(), std::cout.rdbuf());
  EXPECT_TRUE(os.good());
}

TEST_F(Loaded, ConstantsAreFoundByTheirPlainNames) {
  const std::pair<const char*, const char*> table[] = {
      {"pusto", ""},        {"not_exist", " (null)"}, {"err", " error"},
      {"_colon", " : "},    {"_pipe", " | "},         {"_eq", " = "},
      {"_ok", " ok"},       {"_no", " no"},           {"_true", " true"},
      {"_false", " false"}, {"_comma", " ; "},        {"_hex", "0123456789ABCDEF"},
      {"main_LOG", "main"}, {"_undef", "(undef)"}};
  for (const auto& [name, text] : table) {
    const auto* value = static_cast<const char*>(find(name));
    ASSERT_NE(value, nullptr) << name;
    EXPECT_STREQ(value, text) << name;
  }
}

TEST_F(Loaded, ClassesAndReadLiveInTheGlobalNamespace) {
  for (const char* name : {"5stbuf", "6dstbuf", "9stbufself", "8proc_buf", "8_Ostream"}) {
    // _ZTS marks a class's type name string in the Itanium C++ ABI. "5stbuf" is a length and a
    // name; a class inside a namespace would be mangled differently.
    const std::string symbol = std::string("_ZTS") + name;
    const auto* type_name = static_cast<const char*>(find(symbol.c_str()));
    ASSERT_NE(type_name, nullptr) << symbol;
    EXPECT_STREQ(type_name, name);
  }
  using Read = int (*)(std::istream*, char*, std::streamsize);
  // The mangled form of read(std::istream*, char*, long), long being what std::streamsize is on
  // this target.
  auto read_block = reinterpret_cast<Read>(find("_Z4readPSiPcl"));
  ASSERT_NE(read_block, nullptr);
  std::istringstream in("ab");
  char buff[4];
  // Four characters are asked for and two exist: still 0, with gcount() 2. The next call finds the
  // end before reading and gives -1.
  EXPECT_EQ(read_block(&in, buff, 4), 0);
  EXPECT_EQ(in.gcount(), 2);
  EXPECT_EQ(read_block(&in, buff, 4), -1);
}

}  // namespace
