// A German catalogue of the program's domain, made for one test from a
// few entries, so that a test can see a text go through the translation.
#pragma once

#include <string>

#include "tests/support/Files.h"

namespace desktoptest {

class TestCatalogue {
 public:
  // `entries` is the body of a .po file (msgid/msgstr pairs; plural forms
  // as in German). Switches the messages to German until destruction.
  explicit TestCatalogue(const std::string& entries);
  ~TestCatalogue();
  TestCatalogue(const TestCatalogue&) = delete;
  TestCatalogue& operator=(const TestCatalogue&) = delete;

 private:
  testsupport::TempDir dir_{"vt-desktop-mo"};
  std::string old_binding_;
};

}  // namespace desktoptest
