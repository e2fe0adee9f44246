// The results model against a GtkTreeStore given the same changes: the
// same rows in the same order, paths and iterators that agree, and signals
// from which a listener (a mirror kept only from them, and a real view on
// the display) rebuilds exactly the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "results/ResultModel.h"
#include "tests/gui/GuiTestSupport.h"

namespace {

// "ticked|name|status" of one row, as guitest::Outline writes it.
std::string RowLine(GtkTreeModel* model, GtkTreeIter* iter) {
  gboolean ticked = FALSE;
  gchar* name = nullptr;
  gchar* status = nullptr;
  // gtk_tree_model_get hands out newly allocated copies of the two strings, so both are freed
  // below; g_free accepts null. A null string is written as "(null)", which keeps it distinct from
  // an empty one in comparisons.
  gtk_tree_model_get(model, iter, ResultColumnTicked, &ticked, ResultColumnName, &name,
                     ResultColumnStatus, &status, -1);
  std::string line = std::string(ticked ? "x|" : "-|") + (name ? name : "(null)") + "|" +
                     (status ? status : "(null)");
  g_free(name);
  g_free(status);
  return line;
}

// Every row's path leads back to the row, and the row's neighbours in the
// model are the ones its path says.
void ExpectPathsAgree(GtkTreeModel* model, GtkTreeIter* parent, const std::string& at) {
  // A null parent means the top level, so the same code serves the first call and the recursion.
  const int n = gtk_tree_model_iter_n_children(model, parent);
  GtkTreeIter iter;
  bool valid = gtk_tree_model_iter_children(model, &iter, parent);
  EXPECT_EQ(valid, n > 0) << at;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(valid) << at << " row " << i;
    GtkTreeIter nth;
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &nth, parent, i));
    // Two iterators are taken to name the same row when their user_data match, so the model must
    // put the same value there whichever call produced the iterator.
    EXPECT_EQ(nth.user_data, iter.user_data);
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    gchar* text = gtk_tree_path_to_string(path);
    // The path is built from the walk itself: with `at` "2" and i 1 it is "2:1", while a top-level
    // row is just its index.
    const std::string expected = at.empty() ? std::to_string(i) : at + ":" + std::to_string(i);
    EXPECT_EQ(text, expected);
    GtkTreeIter back;
    ASSERT_TRUE(gtk_tree_model_get_iter(model, &back, path));
    EXPECT_EQ(back.user_data, iter.user_data);
    // For a top-level row the call must return FALSE, and `up` is then not read.
    GtkTreeIter up;
    EXPECT_EQ(gtk_tree_model_iter_parent(model, &up, &iter) != FALSE, parent != nullptr);
    if (parent) {
      EXPECT_EQ(up.user_data, parent->user_data);
    }
    EXPECT_EQ(gtk_tree_model_iter_has_child(model, &iter) != FALSE,
              gtk_tree_model_iter_n_children(model, &iter) > 0);
    ExpectPathsAgree(model, &iter, expected);
    g_free(text);
    gtk_tree_path_free(path);
    // After the nth row this must return FALSE; the check after the loop catches a sibling chain
    // that is longer than the child count.
    valid = gtk_tree_model_iter_next(model, &iter);
  }
  EXPECT_FALSE(valid) << at;
  GtkTreeIter past;
  // Index n is one past the last row and must be refused. On an empty level that is index 0.
  EXPECT_FALSE(gtk_tree_model_iter_nth_child(model, &past, parent, n));
}

// A copy of a model kept only from its signals: what any view knows.
class Mirror {
 public:
  // Holds a reference, so that it can let go of the signals at the end.
  explicit Mirror(GtkTreeModel* model) : model_(GTK_TREE_MODEL(g_object_ref(model))) {
    // The handlers are static and get the mirror's address as their last argument. That address
    // must stay good while they are connected, which is why copying is deleted below.
    g_signal_connect(model, "row-inserted", G_CALLBACK(Inserted), this);
    g_signal_connect(model, "row-deleted", G_CALLBACK(Deleted), this);
    g_signal_connect(model, "row-changed", G_CALLBACK(Changed), this);
    g_signal_connect(model, "row-has-child-toggled", G_CALLBACK(Toggled), this);
  }
  ~Mirror() {
    // The model may outlive the mirror if others hold references, so the handlers go first; a
    // later signal would otherwise reach a destroyed object.
    g_signal_handlers_disconnect_by_data(model_, this);
    g_object_unref(model_);
  }
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  std::string Outline() const {
    std::string out;
    // root_ stands for no row itself; its children are the top-level rows.
    Outline(root_, 0, out);
    return out;
  }
  int wrong_toggles() const { return wrong_toggles_; }

 private:
  struct Node {
    std::string line;
    std::vector<Node> children;
    // What the last row-has-child-toggled said about the row.
    bool has_children = false;
  };

  // ExpectAgree compares this text with guitest::Outline, so indent and marker have to match what
  // that writes. The marker comes from the last toggle signal and not from the children held here,
  // so a missing signal shows up as a difference in the text.
  static void Outline(const Node& node, int indent, std::string& out) {
    for (const Node& child : node.children) {
      out += std::string(indent, ' ') + child.line + (child.has_children ? " [+]" : "") + "\n";
      Outline(child, indent + 2, out);
    }
  }

  // The list that holds the row at `path`, and the row's place in it.
  std::vector<Node>* Level(GtkTreePath* path, size_t* place) {
    // Follows all indices but the last. For "2:0:1" it goes to child 2 of the root, then to that
    // node's child 0, and returns its children with place 1. The last index is left unchecked,
    // because an insertion may point one past the end; at() throws if an ancestor is unknown to
    // the mirror.
    const int depth = gtk_tree_path_get_depth(path);
    const gint* indices = gtk_tree_path_get_indices(path);
    Node* node = &root_;
    for (int level = 0; level + 1 < depth; ++level) node = &node->children.at(indices[level]);
    *place = static_cast<size_t>(indices[depth - 1]);
    return &node->children;
  }

  std::string LineOf(GtkTreeIter* iter) const { return RowLine(model_, iter); }

  static void Inserted(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, Mirror* self) {
    size_t place = 0;
    std::vector<Node>* level = self->Level(path, &place);
    // A place equal to the size is an append; anything larger would mean an earlier insertion was
    // not signalled.
    ASSERT_LE(place, level->size());
    // The line is read while the signal is being sent. gtk_tree_store_append announces its row
    // before any value is set, so that row starts as "-|(null)|(null)" and gets its text from the
    // row-changed that follows.
    level->insert(level->begin() + static_cast<std::ptrdiff_t>(place),
                  Node{self->LineOf(iter), {}});
  }
  static void Deleted(GtkTreeModel*, GtkTreePath* path, Mirror* self) {
    size_t place = 0;
    std::vector<Node>* level = self->Level(path, &place);
    ASSERT_LT(place, level->size());
    // Erasing the node drops its whole subtree, so the model need not announce the descendants one
    // by one.
    level->erase(level->begin() + static_cast<std::ptrdiff_t>(place));
  }
  static void Changed(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, Mirror* self) {
    size_t place = 0;
    std::vector<Node>* level = self->Level(path, &place);
    ASSERT_LT(place, level->size());
    (*level)[place].line = self->LineOf(iter);
  }
  // Sent when a row gets its first child or loses its last one, and only
  // then.
  static void Toggled(GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, Mirror* self) {
    size_t place = 0;
    std::vector<Node>* level = self->Level(path, &place);
    ASSERT_LT(place, level->size());
    const bool has = gtk_tree_model_iter_has_child(model, iter);
    Node& node = (*level)[place];
    // The mirrored children must already reflect the insertion or deletion when this signal
    // arrives. A first child gives has true, one mirrored child and has_children still false,
    // which is right. A toggle sent again for a second child finds has equal to has_children and
    // is counted as wrong.
    if (has != !node.children.empty() || has == node.has_children) ++self->wrong_toggles_;
    node.has_children = has;
  }

  GtkTreeModel* model_;
  Node root_;
  int wrong_toggles_ = 0;
};

// The same change made to both models, rows named by path.
class Pair {
 public:
  Pair()
      : ours_(ResultModelNew()),
        store_(gtk_tree_store_new(3, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING)),
        ours_mirror_(GTK_TREE_MODEL(ours_)),
        store_mirror_(GTK_TREE_MODEL(store_)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    GtkWidget* box = gtk_hbox_new(TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    // This order makes the ResultModel view number 0 and the GtkTreeStore view number 1, the
    // numbers that Shown takes.
    for (GtkTreeModel* model : {GTK_TREE_MODEL(ours_), GTK_TREE_MODEL(store_)}) {
      GtkWidget* view = gtk_tree_view_new_with_model(model);
      // One set of column numbers serves both models, so the ResultColumn values must match the
      // store's columns 0, 1 and 2. The tick column is not displayed.
      for (int column = ResultColumnName; column <= ResultColumnStatus; ++column) {
        gtk_tree_view_insert_column_with_attributes(
            GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_text_new(), "text", column, nullptr);
      }
      views_.push_back(GTK_TREE_VIEW(view));
      gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
    }
    gtk_widget_show_all(window_);
  }
  ~Pair() {
    // Destroying the window makes the views let go of the models before Pair drops its own
    // references. The mirrors are members, destroyed after this body, so their references keep
    // both models alive until their handlers are disconnected.
    gtk_widget_destroy(window_);
    g_object_unref(ours_);
    g_object_unref(store_);
  }

  ResultModel* ours() { return ours_; }
  GtkTreeModel* store() { return GTK_TREE_MODEL(store_); }

  void Append(const char* parent, gboolean ticked, const std::string& name, const char* status) {
    GtkTreeIter ourParent, storeParent, iter;
    const bool nested = parent != nullptr;
    // An iterator belongs to the model that made it, so the parent's path is resolved once in each
    // model.
    if (nested) {
      ASSERT_TRUE(gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(ours_), &ourParent, parent));
      ASSERT_TRUE(gtk_tree_model_get_iter_from_string(store(), &storeParent, parent));
    }
    ResultModelAppend(ours_, &iter, nested ? &ourParent : nullptr, ticked, name.c_str(), status);
    GtkTreeIter back;
    // The iterator filled in by the append must lead to its path and back to the same row at once,
    // before anything else touches the model.
    GtkTreePath* path = gtk_tree_model_get_path(GTK_TREE_MODEL(ours_), &iter);
    ASSERT_TRUE(gtk_tree_model_get_iter(GTK_TREE_MODEL(ours_), &back, path));
    EXPECT_EQ(back.user_data, iter.user_data);
    gtk_tree_path_free(path);
    gtk_tree_store_append(store_, &iter, nested ? &storeParent : nullptr);
    gtk_tree_store_set(store_, &iter, 0, ticked, 1, name.c_str(), 2, status, -1);
  }
  void SetStatus(const std::string& at, const char* status) {
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(ours_), &iter, at.c_str()));
    ResultModelSetStatus(ours_, &iter, status);
    // The iterator is overwritten here before the store uses it; it must not carry over from one
    // model to the other.
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(store(), &iter, at.c_str()));
    gtk_tree_store_set(store_, &iter, 2, status, -1);
  }
  void SetTicked(const std::string& at, gboolean ticked) {
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(ours_), &iter, at.c_str()));
    ResultModelSetTicked(ours_, &iter, ticked);
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(store(), &iter, at.c_str()));
    gtk_tree_store_set(store_, &iter, 0, ticked, -1);
  }
  // Removes the row at `at`; both must then point at the same next row.
  void Remove(const std::string& at) {
    GtkTreeIter ourIter, storeIter;
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(GTK_TREE_MODEL(ours_), &ourIter, at.c_str()));
    ASSERT_TRUE(gtk_tree_model_get_iter_from_string(store(), &storeIter, at.c_str()));
    // Both calls return true when the iterator has moved on to the next sibling, and false when
    // the removed row was the last of its level.
    const bool ourNext = ResultModelRemove(ours_, &ourIter);
    const bool storeNext = gtk_tree_store_remove(store_, &storeIter);
    ASSERT_EQ(ourNext, storeNext) << at;
    if (ourNext) {
      EXPECT_EQ(LineAt(GTK_TREE_MODEL(ours_), &ourIter), LineAt(store(), &storeIter));
    } else {
      // With no next row the iterator must be left invalid, which is marked by a stamp of 0.
      EXPECT_EQ(ourIter.stamp, 0);
    }
  }
  // Walks the top level forward as Delete does, removing every row whose
  // place in the walk `remove` picks, on both models in step.
  template <typename Pick>
  void RemoveWhileWalking(Pick remove) {
    GtkTreeIter ourIter, storeIter;
    bool ourValid = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(ours_), &ourIter);
    bool storeValid = gtk_tree_model_get_iter_first(store(), &storeIter);
    // `seen` counts steps of the walk, not current indices. Removing already moves the iterator
    // on, so iter_next is called just for rows that stay; calling it after a removal would skip a
    // row. With rows A B C D and every second one picked, steps 0 and 2 remove A and C, and B and
    // D remain.
    for (int seen = 0; ourValid && storeValid; ++seen) {
      ASSERT_EQ(LineAt(GTK_TREE_MODEL(ours_), &ourIter), LineAt(store(), &storeIter));
      if (remove(seen)) {
        ourValid = ResultModelRemove(ours_, &ourIter);
        storeValid = gtk_tree_store_remove(store_, &storeIter);
      } else {
        ourValid = gtk_tree_model_iter_next(GTK_TREE_MODEL(ours_), &ourIter);
        storeValid = gtk_tree_model_iter_next(store(), &storeIter);
      }
    }
    // The loop stops as soon as either walk ends, so this catches one model running out of rows
    // before the other.
    EXPECT_EQ(ourValid, storeValid);
  }
  void Clear() {
    ResultModelClear(ours_);
    gtk_tree_store_clear(store_);
  }

  void ExpectAgree(const std::string& step) {
    SCOPED_TRACE(step);
    // The GtkTreeStore is the reference. Its own mirror is compared too, which tells a mistake in
    // Mirror from one in the signals of the ResultModel.
    const std::string expected = guitest::Outline(store());
    EXPECT_EQ(guitest::Outline(GTK_TREE_MODEL(ours_)), expected);
    EXPECT_EQ(ours_mirror_.Outline(), expected);
    EXPECT_EQ(store_mirror_.Outline(), expected);
    // The count is not reset between steps, so one wrong toggle fails each later call as well.
    EXPECT_EQ(ours_mirror_.wrong_toggles(), 0);
    ExpectPathsAgree(GTK_TREE_MODEL(ours_), nullptr, "");
  }
  // The rows a view shows expanded once it has expanded everything and
  // drawn itself (drawing reads every row it holds from the model).
  std::vector<std::string> Shown(int which) {
    GtkTreeView* view = views_.at(static_cast<size_t>(which));
    gtk_tree_view_expand_all(view);
    guitest::Drain();
    std::vector<std::string> rows;
    // Only expanded rows are visited, so rows without children are absent from the result. The
    // lambda captures nothing, as a C callback requires, and reaches the vector through the data
    // pointer.
    gtk_tree_view_map_expanded_rows(
        view,
        [](GtkTreeView*, GtkTreePath* path, gpointer data) {
          gchar* text = gtk_tree_path_to_string(path);
          static_cast<std::vector<std::string>*>(data)->push_back(text);
          g_free(text);
        },
        &rows);
    // GTK 2 leaks the view's record of an open row's children when the
    // row's last child goes while it is open; closed again, nothing leaks.
    gtk_tree_view_collapse_all(view);
    return rows;
  }

 private:
  // Reads the name alone, so it tells rows apart only as far as their names differ.
  static std::string LineAt(GtkTreeModel* model, GtkTreeIter* iter) {
    gchar* name = nullptr;
    gtk_tree_model_get(model, iter, ResultColumnName, &name, -1);
    std::string line = name ? name : "(null)";
    g_free(name);
    return line;
  }

  ResultModel* ours_;
  GtkTreeStore* store_;
  // Members are initialised in the order declared here, so the mirrors have to stay below the two
  // models they are built from.
  Mirror ours_mirror_;
  Mirror store_mirror_;
  GtkWidget* window_ = nullptr;
  std::vector<GtkTreeView*> views_;
};

// Every path of `model`, depth first.
void AllPaths(GtkTreeModel* model, GtkTreeIter* parent, std::vector<std::string>& out) {
  // A parent is listed before its children. Paths are kept as text because, unlike iterators, they
  // can be looked up in either model.
  GtkTreeIter iter;
  for (bool valid = gtk_tree_model_iter_children(model, &iter, parent); valid;
       valid = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = gtk_tree_model_get_string_from_iter(model, &iter);
    out.push_back(text);
    g_free(text);
    AllPaths(model, &iter, out);
  }
}

TEST(ResultModel, ColumnsAndFlagsAreThoseOfTheTreeStoreItReplaces) {
  ResultModel* model = ResultModelNew();
  GtkTreeModel* tree = GTK_TREE_MODEL(model);
  EXPECT_EQ(gtk_tree_model_get_n_columns(tree), 3);
  EXPECT_EQ(gtk_tree_model_get_column_type(tree, ResultColumnTicked), G_TYPE_BOOLEAN);
  EXPECT_EQ(gtk_tree_model_get_column_type(tree, ResultColumnName), G_TYPE_STRING);
  EXPECT_EQ(gtk_tree_model_get_column_type(tree, ResultColumnStatus), G_TYPE_STRING);
  // This flag promises that an iterator stays valid for as long as its row exists.
  EXPECT_TRUE(gtk_tree_model_get_flags(tree) & GTK_TREE_MODEL_ITERS_PERSIST);
  GtkTreeIter iter;
  EXPECT_FALSE(gtk_tree_model_get_iter_first(tree, &iter));
  EXPECT_EQ(gtk_tree_model_iter_n_children(tree, nullptr), 0);
  // Looking up a row in an empty model must fail cleanly, also for a nested path whose parent does
  // not exist.
  for (const char* path : {"0", "0:0", "1"})
    EXPECT_FALSE(gtk_tree_model_get_iter_from_string(tree, &iter, path));
  g_object_unref(model);
}

TEST(ResultModel, IteratorsOfLaterRowsSurviveRemovalsBeforeThem) {
  Pair pair;
  std::vector<GtkTreeIter> kept;
  for (int i = 0; i < 20; ++i) {
    GtkTreeIter iter;
    // These rows go into the ResultModel alone and the store stays empty, so ExpectAgree would
    // fail in this test.
    ResultModelAppend(pair.ours(), &iter, nullptr, FALSE, ("row " + std::to_string(i)).c_str(),
                      "ok");
    kept.push_back(iter);
  }
  GtkTreeModel* tree = GTK_TREE_MODEL(pair.ours());
  // Each index applies to the list as it stands by then: 0 and 0 remove rows 0 and 1, 5 removes
  // row 7, and 3 removes row 5. All four lie before row 19, whose index drops from 19 to 15.
  for (int i : {0, 0, 5, 3}) {
    GtkTreeIter iter;
    ASSERT_TRUE(gtk_tree_model_iter_nth_child(tree, &iter, nullptr, i));
    ResultModelRemove(pair.ours(), &iter);
  }
  // row 19 is now the 16th: its kept iterator still names it, and its path moved.
  ResultModelSetStatus(pair.ours(), &kept[19], "cured");
  gchar* path = gtk_tree_model_get_string_from_iter(tree, &kept[19]);
  EXPECT_STREQ(path, "15");
  g_free(path);
  gchar* status = nullptr;
  gtk_tree_model_get(tree, &kept[19], ResultColumnStatus, &status, -1);
  EXPECT_STREQ(status, "cured");
  g_free(status);
}

TEST(ResultModel, AgreesWithATreeStoreThroughRandomChanges) {
  Pair pair;
  // A fixed seed repeats the same sequence on each run with the same standard library, so a
  // failing step can be reached again.
  std::mt19937 random(20261221);
  // Null, empty and non-ASCII statuses are included on purpose. The index drawn below runs from 0
  // to 5, so it has to change along with the number of entries.
  const char* statuses[] = {"infected with Vt.Test",   "archive ZIP", "cured", nullptr, "",
                            "Ok \xe2\x80\x94 \xc3\xa9"};
  int serial = 0;
  auto pick = [&random](const std::vector<std::string>& from) {
    // `from` must not be empty: size() - 1 would wrap around to a huge upper bound.
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  for (int step = 0; step < 1500; ++step) {
    std::vector<std::string> paths;
    // Collected afresh at each step, since any insertion or removal can renumber the rows.
    AllPaths(pair.store(), nullptr, paths);
    const int what = std::uniform_int_distribution<int>(0, 99)(random);
    const char* status = statuses[std::uniform_int_distribution<size_t>(0, 5)(random)];
    // The serial number makes each name unique, so comparing names in Remove and
    // RemoveWhileWalking really compares rows.
    const std::string name = "object " + std::to_string(++serial);
    std::string did;
    // `what` runs from 0 to 99, so the bounds are percentages: 35 for top-level rows, then 25, 12,
    // 8, 15, 4 and 1. An empty model gets a row whatever was drawn, because the branches that pick
    // a path need one.
    if (what < 35 || paths.empty()) {
      did = "append a top-level row";
      pair.Append(nullptr, what % 2, name, status);
    } else if (what < 60) {
      const std::string parent = pick(paths);
      did = "append under " + parent;
      // Limits the depth to five levels: a parent such as "0:0:0:0" has three colons and may get a
      // child, while one with four colons is left alone and the step changes nothing.
      if (std::count(parent.begin(), parent.end(), ':') < 4)
        pair.Append(parent.c_str(), FALSE, name, status);
    } else if (what < 72) {
      const std::string at = pick(paths);
      did = "set the status of " + at;
      pair.SetStatus(at, status);
    } else if (what < 80) {
      const std::string at = pick(paths);
      did = "tick " + at;
      pair.SetTicked(at, what % 2);
    } else if (what < 95) {
      const std::string at = pick(paths);
      did = "remove " + at;
      pair.Remove(at);
    } else if (what < 99) {
      // A value of 1 picks every row and so empties the top level during the walk.
      const int every = std::uniform_int_distribution<int>(1, 4)(random);
      did = "remove every " + std::to_string(every) + ". row while walking";
      pair.RemoveWhileWalking([every](int seen) { return seen % every == 0; });
    } else {
      did = "clear";
      pair.Clear();
    }
    pair.ExpectAgree("step " + std::to_string(step) + ": " + did);
    // Expanding and drawing both views is left to every hundredth step, beginning with step 0, and
    // to the end of the run.
    if (step % 100 == 0) {
      EXPECT_EQ(pair.Shown(0), pair.Shown(1)) << "step " << step;
    }
    // Once the models differ, later steps would report only consequences of the first failure.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(pair.Shown(0), pair.Shown(1));
}

TEST(ResultModel, ClearEmptiesAViewThatShowsEveryRow) {
  Pair pair;
  for (int i = 0; i < 50; ++i) {
    // Each round builds a chain of three levels. The new top-level row has index i because nothing
    // has been removed, so its member is at "i:0" and the inner row at "i:0:0".
    pair.Append(nullptr, FALSE, "top " + std::to_string(i), "archive ZIP");
    pair.Append(std::to_string(i).c_str(), TRUE, "member", "infected");
    pair.Append((std::to_string(i) + ":0").c_str(), FALSE, "inner", "infected");
  }
  // Makes both views expand and draw all rows before the clear. Each list holds 100 paths, the
  // tops and the members, as the inner rows have no children to expand.
  EXPECT_EQ(pair.Shown(0), pair.Shown(1));
  pair.Clear();
  pair.ExpectAgree("cleared");
  EXPECT_TRUE(pair.Shown(0).empty());
  // A row added afterwards shows that the model and its listeners still work together once
  // cleared.
  pair.Append(nullptr, FALSE, "after", "ok");
  pair.ExpectAgree("a row after the clear");
}

}  // namespace
