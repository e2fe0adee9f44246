// The order of the result rows as AddItem builds them, whatever happened to
// the rows in between, against a plain tree store that is only appended to.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "results/ResultActions.h"
#include "results/ResultIndex.h"
#include "results/ResultTree.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/scan/ScanWindow.h"

namespace scantest {
namespace {

// Taking the store type as a parameter lets ResultStore and the plain GtkTreeStore pass through
// the same GtkTreeModel cast, so both are read by the same calls and their outlines can be
// compared as text.
template <typename Store>
std::string OutlineOf(Store* store) {
  return guitest::Outline(GTK_TREE_MODEL(store));
}

template <typename Store>
bool LastTopRow(Store* store, GtkTreeIter* iter) {
  // An empty store gives n = 0 and returns false before a child at -1 is asked for; with seven
  // rows the index is 6. The iterator may be used only after a true result.
  const int n = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr);
  return n > 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), iter, nullptr, n - 1);
}

template <typename Store>
bool TopRow(Store* store, GtkTreeIter* iter, int index) {
  return gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), iter, nullptr, index);
}

class ResultTreeRowsTest : public ScanWindowTest {
 protected:
  void SetUp() override {
    ScanWindowTest::SetUp();
    // The columns are a flag, a name and a status, in the order AddRows fills them. The fixture
    // owns this reference until TearDown.
    plain_ = gtk_tree_store_new(3, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING);
  }
  void TearDown() override {
    g_object_unref(plain_);
    ScanWindowTest::TearDown();
  }

  // Adds rows first..last to both stores, every third with two nested rows
  // (the second nested under the first), as the report parser does.
  void AddRows(int first, int last) {
    for (int i = first; i <= last; ++i) {
      // Objects that do not exist, in a folder that does: each its own key.
      const std::string path = tree_ / ("object-" + std::to_string(i));
      const std::string status = "infected with V" + std::to_string(i);
      GtkTreeIter top, plainTop;
      // A result of 1 is required for each path, so a path still known from an earlier case would
      // fail here. A failed ASSERT leaves only this helper; the calling test carries on.
      ASSERT_EQ(AddItem(ResultStore, &top, nullptr, path, status, false), 1);
      gtk_tree_store_append(plain_, &plainTop, nullptr);
      gtk_tree_store_set(plain_, &plainTop, 0, FALSE, 1, path.c_str(), 2, status.c_str(), -1);
      // Rows 1 to 7 give nested rows to objects 3 and 6, rows 8 to 12 to objects 9 and 12.
      if (i % 3 != 0) continue;
      GtkTreeIter member, inner, plainMember, plainInner;
      AddItem(ResultStore, &member, &top, path + "/member.zip", "archive ZIP", true);
      AddItem(ResultStore, &inner, &member, path + "/member.zip/x.exe", status, true);
      gtk_tree_store_append(plain_, &plainMember, &plainTop);
      // AddItem was given the whole path, but the nested row is expected to show only the part
      // below its parent, so the plain store gets the short name.
      gtk_tree_store_set(plain_, &plainMember, 0, FALSE, 1, "member.zip", 2, "archive ZIP", -1);
      gtk_tree_store_append(plain_, &plainInner, &plainMember);
      gtk_tree_store_set(plain_, &plainInner, 0, FALSE, 1, "x.exe", 2, status.c_str(), -1);
    }
  }

  GtkTreeStore* plain_ = nullptr;
};

// What may happen to the rows between two findings, done to both stores.
struct Disturbance {
  const char* what;
  // An ASSERT that fails inside a case returns from its lambda only, and the loop still goes on to
  // add rows and compare.
  std::function<void(ResultTreeRowsTest&, GtkTreeStore* plain)> apply;
};

TEST_F(ResultTreeRowsTest, NewRowsComeLastWhateverHappenedToTheRowsBefore) {
  const Disturbance cases[] = {
      {"nothing", [](ResultTreeRowsTest&, GtkTreeStore*) {}},
      {"the last row removed by the model itself",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         GtkTreeIter iter;
         ASSERT_TRUE(LastTopRow(ResultStore, &iter));
         ResultModelRemove(ResultStore, &iter);
         // The iterator is filled again from the plain store, because an iterator is valid only
         // for the model that set it.
         ASSERT_TRUE(LastTopRow(plain, &iter));
         gtk_tree_store_remove(plain, &iter);
       }},
      {"the last row removed as the actions remove it",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         GtkTreeIter iter;
         ASSERT_TRUE(LastTopRow(ResultStore, &iter));
         // The index is told while the iterator still points at the row, so this has to come
         // before the removal.
         TheResultIndex().Removing(iter, false);
         ResultModelRemove(ResultStore, &iter);
         ASSERT_TRUE(LastTopRow(plain, &iter));
         gtk_tree_store_remove(plain, &iter);
       }},
      {"a row in the middle removed",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         GtkTreeIter iter;
         // Index 2 is object-3, which has nested rows, so a whole subtree has to go from both
         // stores.
         ASSERT_TRUE(TopRow(ResultStore, &iter, 2));
         ResultModelRemove(ResultStore, &iter);
         ASSERT_TRUE(TopRow(plain, &iter, 2));
         gtk_tree_store_remove(plain, &iter);
       }},
      {"the first row removed, then the next one",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         GtkTreeIter iter;
         ASSERT_TRUE(TopRow(ResultStore, &iter, 0));
         // A true result means the iterator has moved on to the next row, so the second call
         // removes object-2 and objects 3 to 7 remain.
         ASSERT_TRUE(ResultModelRemove(ResultStore, &iter));
         ResultModelRemove(ResultStore, &iter);
         ASSERT_TRUE(TopRow(plain, &iter, 0));
         ASSERT_TRUE(gtk_tree_store_remove(plain, &iter));
         gtk_tree_store_remove(plain, &iter);
       }},
      {"a nested row removed",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         GtkTreeIter top, member;
         ASSERT_TRUE(TopRow(ResultStore, &top, 2));
         ASSERT_TRUE(gtk_tree_model_iter_children(GTK_TREE_MODEL(ResultStore), &member, &top));
         // The member is its parent's only child, so no sibling follows and the result is false.
         // Its own nested row goes with it, while object-3 stays.
         EXPECT_FALSE(ResultModelRemove(ResultStore, &member));
         ASSERT_TRUE(TopRow(plain, &top, 2));
         ASSERT_TRUE(gtk_tree_model_iter_children(GTK_TREE_MODEL(plain), &member, &top));
         gtk_tree_store_remove(plain, &member);
       }},
      {"every row cleared by the model itself",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         ResultModelClear(ResultStore);
         ResultListClear();
         gtk_tree_store_clear(plain);
       }},
      {"Clear pressed",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         gtk_button_clicked(GTK_BUTTON(ClearListButton));
         gtk_tree_store_clear(plain);
       }},
      {"a new model",
       [](ResultTreeRowsTest&, GtkTreeStore* plain) {
         // FillResultView hands back a reference that the caller has to drop.
         g_object_unref(FillResultView(GetResultTreeView()));
         gtk_tree_store_clear(plain);
       }},
  };
  for (const Disturbance& disturbance : cases) {
    SCOPED_TRACE(disturbance.what);
    g_object_unref(FillResultView(GetResultTreeView()));
    gtk_tree_store_clear(plain_);
    AddRows(1, 7);
    // A difference here ends the whole test, since the disturbance would then prove nothing; the
    // later EXPECT lets the remaining cases run.
    ASSERT_EQ(OutlineOf(ResultStore), OutlineOf(plain_));
    disturbance.apply(*this, plain_);
    guitest::Drain();
    // Numbering goes on at 8, so no new path equals a surviving one. After the last row is
    // removed, for instance, the order must be 1 to 6, then 8 to 12.
    AddRows(8, 12);
    EXPECT_EQ(OutlineOf(ResultStore), OutlineOf(plain_));
    guitest::Drain();
  }
}

}  // namespace
}  // namespace scantest
