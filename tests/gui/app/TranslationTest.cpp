// The German catalogue, compiled in the build tree, translates the main
// window and the check-mode descriptions, and its markup stays valid.
#include <gtest/gtest.h>
#include <libintl.h>
#include <pango/pango.h>
#include <stdlib.h>

#include <string>

#include "MainWindowFixture.h"
#include "app/StartControls.h"
#include "options/CheckModeMarkup.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// Points gettext at the German catalogues of the build tree, then checks what comes out: the
// markup globals after TranslateCheckModeMarkups, and the labels of a freshly loaded main window.
// Language and text domain are process-wide, so SetUp has to finish before a test looks up its
// first text, and TearDown removes the language again.
class GermanCatalogueTest : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The build tree's catalogues stand in for the installed ones.
    setenv("LANGUAGE", "de", 1);
    bindtextdomain(GETTEXT_PACKAGE, VT_CATALOGUE_DIR);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);
  }
  void TearDown() override {
    unsetenv("LANGUAGE");
    MainWindowTest::TearDown();
  }
  static std::string PlainText(const char* markup) {
    char* text = nullptr;
    GError* error = nullptr;
    // Malformed markup is reported here and gives an empty string, so the callers' searches then
    // fail too instead of reading a null text.
    if (!pango_parse_markup(markup, -1, 0, nullptr, &text, nullptr, &error)) {
      ADD_FAILURE() << error->message << ": " << markup;
      g_error_free(error);
      return std::string();
    }
    std::string plain(text);
    g_free(text);
    return plain;
  }
};

TEST_F(GermanCatalogueTest, CheckModeDescriptionsAreTranslatedMarkup) {
  // Copied as strings, because translating may repoint the globals and the comparison below is to
  // be by content.
  const std::string fast_english = FastMarkup;
  const std::string full_english = FullMarkup;
  const std::string advanced_english = AdvancedMarkup;
  TranslateCheckModeMarkups();
  EXPECT_NE(FastMarkup, fast_english);
  EXPECT_NE(FullMarkup, full_english);
  EXPECT_NE(AdvancedMarkup, advanced_english);
  const char kLook[] = "<span foreground=\"#757575\" size=\"medium\" weight=\"bold\">";
  for (const char* markup : {FastMarkup, FullMarkup, AdvancedMarkup}) {
    // The tags are part of the translated message, so a translation can lose them; each must still
    // begin with this span.
    EXPECT_EQ(std::string(markup).rfind(kLook, 0), 0u) << markup;
    EXPECT_NE(PlainText(markup).find("Prüf"), std::string::npos) << markup;
  }
  EXPECT_EQ(PlainText(AdvancedMarkup).rfind("Dieser Modus ist nur für erfahrene Benutzer", 0), 0u);
}

TEST_F(GermanCatalogueTest, MainWindowTextsAreTranslated) {
  ASSERT_NE(LoadMainWindow(), nullptr);
  // A button's label keeps the underscore that marks its mnemonic, whereas gtk_label_get_text
  // leaves such marks out.
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget("ScanSubDirs"))), "_Unterordner prüfen");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("StartButtonLabel"))), "Starten");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Widget("TargetsFrameLabel"))), "Prüfziele");
  EXPECT_STREQ(gtk_tool_button_get_label(GTK_TOOL_BUTTON(Widget("UpdateButton"))), "Aktualisieren");
  AtkObject* list = gtk_widget_get_accessible(Widget("FileList"));
  EXPECT_STREQ(atk_object_get_name(list), "Prüfziele");
}

}  // namespace
