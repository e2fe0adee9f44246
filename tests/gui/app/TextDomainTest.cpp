// The message catalogue is bound before the first text of the main window
// is looked up. The catalogue functions are interposed here: every lookup
// in the program's domain, or in the current domain, is checked against
// what had been bound at that moment.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <libintl.h>

#include <cstring>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "config/InstallPaths.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

const char kDomain[] = "VantorGUI_Unix";

bool domain_bound = false;    // our domain bound to the installation's catalogues
bool domain_current = false;  // our domain made the current one
std::vector<std::string> early_lookups;
std::vector<std::string> lookups;

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Check(const char* domain, const char* msgid) {
  if (!msgid || !*msgid) return;
  const bool ours = domain ? std::strcmp(domain, kDomain) == 0 : domain_current;
  if (!domain && !domain_current) {
    // Looked up in whatever domain was current: before ours was set, the
    // interface's texts would go untranslated.
    early_lookups.push_back(msgid);
    return;
  }
  if (!ours) return;
  if (!domain_bound) early_lookups.push_back(msgid);
  lookups.push_back(msgid);
}

}  // namespace

extern "C" {

char* bindtextdomain(const char* domain, const char* dir) noexcept {
  static auto real = Real<char* (*)(const char*, const char*)>("bindtextdomain");
  if (domain && dir && std::strcmp(domain, kDomain) == 0)
    domain_bound = std::strcmp(dir, paths::LocaleDir) == 0;
  return real(domain, dir);
}

char* textdomain(const char* domain) noexcept {
  static auto real = Real<char* (*)(const char*)>("textdomain");
  if (domain) domain_current = std::strcmp(domain, kDomain) == 0;
  return real(domain);
}

char* gettext(const char* msgid) noexcept {
  static auto real = Real<char* (*)(const char*)>("gettext");
  Check(nullptr, msgid);
  return real(msgid);
}

char* dgettext(const char* domain, const char* msgid) noexcept {
  static auto real = Real<char* (*)(const char*, const char*)>("dgettext");
  Check(domain, msgid);
  return real(domain, msgid);
}

char* dcgettext(const char* domain, const char* msgid, int category) noexcept {
  static auto real = Real<char* (*)(const char*, const char*, int)>("dcgettext");
  Check(domain, msgid);
  return real(domain, msgid, category);
}

}  // extern "C"

namespace {

class TextDomainTest : public apptest::MainWindowTest {
 protected:
  bool MakesIcons() const override { return false; }
};

gboolean CloseWindow(gpointer) {
  if (!VantorScannerMainWindow || !gtk_widget_get_mapped(VantorScannerMainWindow)) return TRUE;
  gtk_widget_destroy(VantorScannerMainWindow);
  return FALSE;
}

TEST_F(TextDomainTest, DomainIsBoundBeforeTheFirstTextOfTheMainWindow) {
  char arg0[] = "VantorGUI_Unix";
  char* argv[] = {arg0, nullptr};
  int argc = 1;
  g_timeout_add(20, CloseWindow, nullptr);
  ASSERT_EQ(VtMain(argc, argv), 0);
  EXPECT_TRUE(early_lookups.empty()) << "first early lookup: " << early_lookups.front();
  // The interface's own texts were among the lookups seen.
  bool saw_interface_text = false;
  for (const std::string& id : lookups) saw_interface_text |= id == "Scan _subdirectories";
  EXPECT_TRUE(saw_interface_text);
}

}  // namespace
