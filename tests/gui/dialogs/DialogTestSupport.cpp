/*
 * Answers a program's modal dialogs from a timer that runs while the dialog's own main loop is
 * waiting. WhenReady registers for the next dialog and passes it to Poll in a heap-allocated
 * Pending, which Poll frees on the tick that acts or gives up. The other helpers read a chooser,
 * find an entry or press a button, and serve as the conditions and actions handed to WhenReady.
 * Register before opening the dialog, since the opening call blocks until it is answered.
 */
#include "tests/gui/dialogs/DialogTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/gui/GuiTestSupport.h"

namespace dialogstest {

namespace {

// The choosers record visited folders in the user's recently-used list and
// save their own settings in the user's configuration folder. Before GTK
// starts, both are moved into a folder of this test run, so that the tests
// write nothing into the real home directory. The choosers' settings folder
// exists from the start: GTK 2 leaks a name when it has to create it.
struct PrivateUserDirs {
  PrivateUserDirs() {
    char tmpl[] = "/tmp/vt-dialogs-home-XXXXXX";
    // On failure path stays empty, which leaves the environment unchanged and gives the destructor
    // nothing to remove.
    if (!mkdtemp(tmpl)) return;
    path = tmpl;
    std::error_code ignored;
    std::filesystem::create_directories(path + "/config/gtk-2.0", ignored);
    std::filesystem::create_directories(path + "/data", ignored);
    // GLib caches these folders on first use, so they are set from a static object's constructor,
    // before main runs.
    setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
  }
  ~PrivateUserDirs() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
} private_user_dirs;

struct Pending {
  GtkDialog* dialog;
  std::function<bool(GtkDialog*)> ready;
  std::function<void(GtkDialog*)> act;
  std::chrono::steady_clock::time_point deadline;
};

// Readiness is tested before the deadline, so a dialog found ready on a late tick is still
// answered. Returning FALSE removes the timer, so the freed Pending is not used again.
gboolean Poll(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (pending->ready(pending->dialog)) {
    std::unique_ptr<Pending> owned(pending);
    owned->act(owned->dialog);
    return FALSE;
  }
  if (std::chrono::steady_clock::now() > pending->deadline) {
    std::unique_ptr<Pending> owned(pending);
    ADD_FAILURE() << "the dialog never got ready";
    gtk_dialog_response(owned->dialog, GTK_RESPONSE_NONE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void WhenReady(std::function<bool(GtkDialog*)> ready, std::function<void(GtkDialog*)> act) {
  guitest::AnswerNextDialog([ready, act](GtkDialog* dialog) {
    // The ten seconds count from the dialog's appearance, about 500 ticks of 20 ms.
    auto* pending = new Pending{dialog, ready, act,
                                std::chrono::steady_clock::now() + std::chrono::seconds(10)};
    g_timeout_add(20, Poll, pending);
  });
}

void ClickResponse(GtkDialog* dialog, gint response) {
  // Clicking the real button also runs the handlers connected to its clicked signal, which
  // emitting the response alone would skip.
  GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
  ASSERT_NE(button, nullptr) << "no button for response " << response;
  gtk_button_clicked(GTK_BUTTON(button));
}

void CloseWindow(GtkDialog* dialog) {
  guitest::CloseWithFrame(GTK_WIDGET(dialog));
}

std::string ChooserFile(GtkDialog* dialog) {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  std::string result = name ? name : "";
  g_free(name);
  return result;
}

std::string ChooserFolder(GtkDialog* dialog) {
  gchar* name = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  std::string result = name ? name : "";
  g_free(name);
  return result;
}

namespace {

void CollectEntry(GtkWidget* widget, gpointer data) {
  auto* found = static_cast<GtkEntry**>(data);
  // gtk_container_forall cannot be stopped early, so later calls return here and the first entry
  // in depth-first order is kept.
  if (*found) return;
  if (GTK_IS_ENTRY(widget)) {
    *found = GTK_ENTRY(widget);
    return;
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), CollectEntry, data);
}

}  // namespace

GtkEntry* FindEntry(GtkWidget* widget) {
  GtkEntry* found = nullptr;
  CollectEntry(widget, &found);
  return found;
}

std::string TempDir::File(const std::string& name, const std::string& content) const {
  const std::string file = *this / name;
  testsupport::WriteFile(file, content);
  return file;
}

std::string TempDir::Folder(const std::string& name) const {
  const std::string folder = *this / name;
  // Makes one level only: for "sub/x", "sub" has to exist already.
  mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace dialogstest
