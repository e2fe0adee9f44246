// The small window that a quarantine change shows while it copies or
// checks a large file: which file, how far, and Cancel. The main loop runs
// from the store's progress callback, so the windows keep drawing; input
// goes to this window alone while it lives (shown or not yet), so that
// nothing can change the rows or the store under the change.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "quarantine/Store.h"

namespace quarantine {

// How long a change runs before the window shows, so that quick moves do
// not flash it. Tests set it to 0.
inline constexpr unsigned kProgressShowMs = 400;
extern unsigned ProgressShowMs;

class ProgressWindow {
 public:
  // `parent`: the window the change was started from; `title` translated.
  ProgressWindow(GtkWidget* parent, const std::string& title);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // The next file (`shown`: its name for display), number `index` of
  // `count` (from 1).
  void Begin(const std::string& shown, unsigned index, unsigned count);
  // The callback for the store: shows the window once the change has run
  // ProgressShowMs, moves its bar and runs the main loop. False once the
  // user pressed Cancel or closed the window.
  Progress Callback();
  bool Cancelled() const { return cancelled_; }

  GtkWidget* Window() const { return window_; }

 private:
  void ShowWhenDue();
  void Update(std::uint64_t done, std::uint64_t total);
  static void OnResponse(GtkDialog* dialog, gint response, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);

  GtkWidget* window_ = nullptr;
  GtkWidget* label_ = nullptr;
  GtkWidget* bar_ = nullptr;
  bool cancelled_ = false;
  bool shown_ = false;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace quarantine
