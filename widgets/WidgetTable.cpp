/*
 * Fills or nulls the widget globals through the pointers in the name table, which a WidgetTable
 * refers to and does not copy.
 */
#include "widgets/WidgetTable.h"

void WidgetTable::Bind(const GladeXML* xml) const {
  for (std::size_t i = 0; i < count_; ++i) *names_[i].widget = Lookup(xml, names_[i].name);
}

void WidgetTable::Forget() const {
  for (std::size_t i = 0; i < count_; ++i) *names_[i].widget = nullptr;
}

GtkWidget* Lookup(const GladeXML* xml, const char* name) {
  return xml ? glade_xml_get_widget(const_cast<GladeXML*>(xml), name) : nullptr;
}
