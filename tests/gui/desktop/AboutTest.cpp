// Help > About on the real interface file: one window over the main one
// with the program's name, version, licence, page and translators; its
// links open in the program's browser.
#include <gtest/gtest.h>
#include <libintl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "app/About.h"
#include "app/MainWindow.h"
#include "config/InstallPaths.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/app/MainWindowFixture.h"
#include "tests/gui/desktop/DesktopTest.h"

namespace {

using desktoptest::WaitUntil;

// Opens the About window through the menu item of a fully initialised main window, then checks
// what it shows and where its links lead. Open activates the item and returns whatever
// AboutWindow() then holds, or null. The language, the catalogue binding and the chosen browser
// outlive a single test, so TearDown or the end of the test that changed them puts them back.
class AboutTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_NE(LoadMainWindow(), nullptr);
    Init(*main_window_);
  }
  void TearDown() override {
    // Done before the base class cleans up, as this window is transient for the main one. A test
    // may already have closed it, hence the check.
    if (AboutWindow()) gtk_widget_destroy(AboutWindow());
    unsetenv("LANGUAGE");
    MainWindowTest::TearDown();
  }
  GtkAboutDialog* Open() {
    gtk_menu_item_activate(GTK_MENU_ITEM(Widget("AboutItem")));
    guitest::Drain();
    return AboutWindow() ? GTK_ABOUT_DIALOG(AboutWindow()) : nullptr;
  }
  // The getters return null for a field that is not set, and a std::string must not be built from
  // null.
  static std::string Text(const gchar* text) { return text ? text : ""; }
};

TEST_F(AboutTest, TellsTheProgramItsVersionLicenceAndPage) {
  GtkAboutDialog* about = Open();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(about)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(about)),
            GTK_WINDOW(Widget("VantorScannerMainWindow")));
  EXPECT_EQ(Text(gtk_about_dialog_get_program_name(about)), "Vantor Scanner");
  EXPECT_EQ(Text(gtk_about_dialog_get_version(about)), VT_PROGRAM_VERSION);
  const std::string licence = Text(gtk_about_dialog_get_license(about));
  EXPECT_NE(licence.find("GNU General Public License"), std::string::npos) << licence;
  EXPECT_NE(licence.find("either version 2 of the License, or (at your option) any later version"),
            std::string::npos)
      << licence;
  EXPECT_TRUE(gtk_about_dialog_get_wrap_license(about));
  EXPECT_EQ(Text(gtk_about_dialog_get_website(about)), paths::HomePage);
  EXPECT_EQ(Text(gtk_about_dialog_get_website_label(about)), "The project's page");
  // Untranslated, there is nobody to name.
  EXPECT_EQ(gtk_about_dialog_get_translator_credits(about), nullptr);

  // Asked for again, the same window comes forward.
  EXPECT_EQ(Open(), about);
  // Closed, it is gone; the next asks for a new one.
  gtk_dialog_response(GTK_DIALOG(about), GTK_RESPONSE_CANCEL);
  guitest::Drain();
  // The old pointer may now refer to a destroyed widget, so the state is asked of AboutWindow()
  // instead.
  EXPECT_EQ(AboutWindow(), nullptr);
  // Not compared with the old address, which a new window could happen to reuse.
  EXPECT_NE(Open(), nullptr);
}

TEST_F(AboutTest, ItsPageOpensInTheProgramsBrowser) {
  const std::string record = home_->path() + "/browser.args";
  const std::string browser = home_->path() + "/browser";
  ASSERT_TRUE(apptest::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n"));
  ASSERT_EQ(chmod(browser.c_str(), 0700), 0);
  guitest::ChangeInstallation([&](Installation& i) { i.browser = browser; });
  GtkAboutDialog* about = Open();
  ASSERT_NE(about, nullptr);
  gboolean handled = FALSE;
  // The signal returns whether the link was dealt with. True stops the emission before GTK's own
  // handler, which would open the page in the desktop's default browser.
  g_signal_emit_by_name(about, "activate-link", paths::HomePage, &handled);
  EXPECT_TRUE(handled);
  // The browser is a separate process, so its record appears some time later. The script prints
  // one line for each argument, so an exact match means the address came alone and whole.
  EXPECT_TRUE(WaitUntil([&] {
    return apptest::ReadFile(record) == std::string(paths::HomePage) + "\n";
  })) << apptest::ReadFile(record);
  guitest::ChangeInstallation([&](Installation& i) { i.browser = InstalledPrograms().browser; });
}

TEST_F(AboutTest, NamesItsTranslatorsInTheirLanguage) {
  // The build tree's catalogues stand in for the installed ones.
  setenv("LANGUAGE", "de", 1);
  // Bound after SetUp has built the main window, so only texts looked up from here on, the About
  // window's among them, come out in German.
  bindtextdomain(GETTEXT_PACKAGE, VT_CATALOGUE_DIR);
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  GtkAboutDialog* about = Open();
  ASSERT_NE(about, nullptr);
  EXPECT_NE(Text(gtk_about_dialog_get_translator_credits(about)), "");
  // The licence keeps its English name in the German window as well.
  EXPECT_NE(Text(gtk_about_dialog_get_license(about)).find("GNU General Public License"),
            std::string::npos);
  EXPECT_EQ(Text(gtk_about_dialog_get_website_label(about)), "Die Seite des Projekts");
  bindtextdomain(GETTEXT_PACKAGE, paths::LocaleDir);
}

}  // namespace
