// A text cell renderer for columns whose texts repeat: it keeps the size of
// every text it has measured and answers a view's next question about the
// same text without laying it out again.
#pragma once

#include <gtk/gtk.h>

// A new, floating renderer; otherwise a GtkCellRendererText.
GtkCellRenderer* MeasuredTextNew();
