/*
 * Compiles a small .po text with msgfmt into the folder layout gettext searches, then binds the
 * program's domain to it and selects German through LANGUAGE. These settings belong to the whole
 * process, so lifetimes of two objects must not overlap. The destructor goes back to the C locale,
 * where gettext gives the msgids untranslated.
 */
#include "tests/unit/desktop/TestCatalogue.h"

#include <glib.h>
#include <libintl.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>

namespace desktoptest {

namespace {
constexpr char kDomain[] = "VantorGUI_Unix";
}

TestCatalogue::TestCatalogue(const std::string& entries) {
  const std::string po = dir_ / "de.po";
  const std::string folder = dir_ / "de/LC_MESSAGES";
  g_mkdir_with_parents(folder.c_str(), 0700);
  // The empty msgid is the catalogue's header; its plural rule gives form 0 for n = 1 and form 1
  // for other counts.
  testsupport::WriteFile(po,
                         "msgid \"\"\nmsgstr \"\"\n"
                         "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                         "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n" +
                             entries);
  const std::string mo = folder + "/" + kDomain + ".mo";
  const char* argv[] = {"msgfmt", "--check", "-o", mo.c_str(), po.c_str(), nullptr};
  int status = -1;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                    nullptr, nullptr, nullptr, &status, &error) ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) g_error_free(error);
    throw std::runtime_error("msgfmt failed on the test catalogue");
  }
  // A null folder only asks for the present binding, which the destructor puts back.
  const char* old = bindtextdomain(kDomain, nullptr);
  old_binding_ = old ? old : "";
  // C.UTF-8 is not "C", so LANGUAGE picks the catalogue without a German
  // locale being installed.
  setlocale(LC_ALL, "C.UTF-8");
  setenv("LANGUAGE", "de", 1);
  bindtextdomain(kDomain, dir_.path().c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

TestCatalogue::~TestCatalogue() {
  unsetenv("LANGUAGE");
  if (!old_binding_.empty()) bindtextdomain(kDomain, old_binding_.c_str());
  setlocale(LC_ALL, "C");
}

}  // namespace desktoptest
