#include "widgets/MeasuredText.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// A text renderer that keeps the sizes of the texts it has measured. The
// view measures every new row's cells and a changed row's again, and to
// measure a text is to lay it out and shape it with Pango: about as much
// work as the rest of a report line's handling. Status texts repeat (a
// large scan gives thousands of rows and a few dozen verdicts), so a text
// met before is not laid out again to learn its size. Drawing lays out
// every text it draws, as before.
//
// A size holds for the same text with the same renderer properties in the
// same view with the same style, direction and screen: a change of any of
// those forgets every size.
struct MeasuredText {
  GtkCellRendererText parent_instance;
  std::unordered_map<std::string, std::pair<gint, gint>>* sizes;
  GtkWidget* view;  // the widget measured for; a weak pointer
};

struct MeasuredTextClass {
  GtkCellRendererTextClass parent_class;
};

G_DEFINE_TYPE(MeasuredText, measured_text, GTK_TYPE_CELL_RENDERER_TEXT)

// Bounds the memory of a renderer whose texts never repeat.
constexpr std::size_t kMaxMeasuredTexts = 4096;

MeasuredText* AsMeasured(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, measured_text_get_type(), MeasuredText);
}

void ForgetSizes(MeasuredText* self) {
  self->sizes->clear();
}

void ForgetSizesOf(gpointer self) {
  ForgetSizes(AsMeasured(self));
}

// Properties that leave the size of a text as it is: the text itself is
// the key, colours and editing are not laid out.
bool SizeNeutral(const char* property) {
  static const char* const kNeutral[] = {"text", "editable", "editable-set", "sensitive",
                                         "mode", "visible",  "is-expander",  "is-expanded"};
  for (const char* name : kNeutral) {
    if (std::strcmp(property, name) == 0) return true;
  }
  return g_str_has_prefix(property, "cell-background") ||
         g_str_has_prefix(property, "background") || g_str_has_prefix(property, "foreground");
}

void PropertyChanged(GObject* object, GParamSpec* spec, gpointer) {
  if (!SizeNeutral(spec->name)) ForgetSizes(AsMeasured(object));
}

void Watch(MeasuredText* self, GtkWidget* view) {
  if (self->view) g_object_remove_weak_pointer(G_OBJECT(self->view), (gpointer*)&self->view);
  ForgetSizes(self);
  self->view = view;
  g_object_add_weak_pointer(G_OBJECT(view), (gpointer*)&self->view);
  for (const char* signal : {"style-set", "direction-changed", "screen-changed"})
    g_signal_connect_object(view, signal, G_CALLBACK(ForgetSizesOf), self, G_CONNECT_SWAPPED);
}

void MeasuredGetSize(GtkCellRenderer* cell, GtkWidget* widget, GdkRectangle* area, gint* x, gint* y,
                     gint* width, gint* height) {
  auto* parent = GTK_CELL_RENDERER_CLASS(measured_text_parent_class);
  MeasuredText* self = AsMeasured(cell);
  GtkCellRendererText* text = GTK_CELL_RENDERER_TEXT(cell);
  // With an area the offsets depend on it, and drawing has its layout.
  // Markup, attributes and a height from the font are not kept apart
  // from the text.
  if (area || !widget || !text->text || text->extra_attrs || text->calc_fixed_height) {
    parent->get_size(cell, widget, area, x, y, width, height);
    return;
  }
  if (self->view != widget) Watch(self, widget);
  if (x) *x = 0;
  if (y) *y = 0;
  const auto known = self->sizes->find(text->text);
  if (known != self->sizes->end()) {
    if (width) *width = known->second.first;
    if (height) *height = known->second.second;
    return;
  }
  gint w = 0;
  gint h = 0;
  parent->get_size(cell, widget, nullptr, nullptr, nullptr, &w, &h);
  if (self->sizes->size() >= kMaxMeasuredTexts) ForgetSizes(self);
  self->sizes->emplace(text->text, std::make_pair(w, h));
  if (width) *width = w;
  if (height) *height = h;
}

void MeasuredFinalize(GObject* object) {
  MeasuredText* self = AsMeasured(object);
  if (self->view) g_object_remove_weak_pointer(G_OBJECT(self->view), (gpointer*)&self->view);
  delete self->sizes;
  G_OBJECT_CLASS(measured_text_parent_class)->finalize(object);
}

void measured_text_class_init(MeasuredTextClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = MeasuredFinalize;
  GTK_CELL_RENDERER_CLASS(klass)->get_size = MeasuredGetSize;
}

void measured_text_init(MeasuredText* self) {
  self->sizes = new std::unordered_map<std::string, std::pair<gint, gint>>();
  self->view = nullptr;
  g_signal_connect(self, "notify", G_CALLBACK(PropertyChanged), nullptr);
}

}  // namespace

GtkCellRenderer* MeasuredTextNew() {
  return GTK_CELL_RENDERER(g_object_new(measured_text_get_type(), nullptr));
}
