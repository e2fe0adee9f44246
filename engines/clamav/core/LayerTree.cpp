/*
 * Builds a list of layers from the callbacks of one object's scan and writes the report lines from
 * it. Inspect appends a layer, linked by index to the nearest shown layer, and puts its index on
 * the open_ stack; Found and Post find their layer on that stack by descriptor and pass the name
 * to Attribute, which settles where the note goes. Begin must come first for each object, and End
 * before the results are read, since it may add an error or a last alert. kept_ and depthNoted_
 * run through all these steps, so that an alert about a limit or encryption is not told twice.
 */
#include "core/LayerTree.h"

#include <algorithm>
#include <cctype>

#include "names/ReportNames.h"

namespace vtclam {
namespace {

struct TypeRow {
  std::string_view type;  // without "CL_TYPE_"
  const char* label;
  ContainerClass kind;
};

// A type without a row still works: its bare name becomes the label and its class is Container.
// Having a row also decides whether Inspect writes the nesting note at the deepest level, so
// adding one changes more than a label.
constexpr TypeRow kTypes[] = {
    {"ZIP", "ZIP", ContainerClass::Archive},
    {"7Z", "7Z", ContainerClass::Archive},
    {"RAR", "RAR", ContainerClass::Archive},
    {"MSCAB", "CAB", ContainerClass::Archive},
    {"ARJ", "ARJ", ContainerClass::Archive},
    {"POSIX_TAR", "TAR", ContainerClass::Archive},
    {"OLD_TAR", "TAR", ContainerClass::Archive},
    {"CPIO_OLD", "CPIO", ContainerClass::Archive},
    {"CPIO_ODC", "CPIO", ContainerClass::Archive},
    {"CPIO_NEWC", "CPIO", ContainerClass::Archive},
    {"CPIO_CRC", "CPIO", ContainerClass::Archive},
    {"SIS", "SIS", ContainerClass::Archive},
    {"NULSFT", "NSIS", ContainerClass::Archive},
    {"AUTOIT", "AUTOIT", ContainerClass::Archive},
    {"ISHIELD_MSI", "MSI", ContainerClass::Archive},
    {"EGG", "EGG", ContainerClass::Archive},
    {"ALZ", "ALZ", ContainerClass::Archive},
    {"LHA_LZH", "LHA", ContainerClass::Archive},
    {"XAR", "XAR", ContainerClass::Archive},
    {"MSCHM", "CHM", ContainerClass::Archive},
    {"GZ", "GZIP", ContainerClass::Container},
    {"BZ", "BZIP2", ContainerClass::Container},
    {"XZ", "XZ", ContainerClass::Container},
    {"MSSZDD", "SZDD", ContainerClass::Container},
    {"ISO9660", "ISO9660", ContainerClass::Container},
    {"DMG", "DMG", ContainerClass::Container},
    {"MSEXE", "PE", ContainerClass::Container},
    {"MAIL", "MAIL", ContainerClass::Mail},
    {"TNEF", "TNEF", ContainerClass::Mail},
    {"BINHEX", "BINHEX", ContainerClass::Mail},
};

// The result is a view into the argument and lives no longer than it does. substr clamps the
// length, so a string shorter than the prefix compares unequal and comes back whole.
std::string_view Bare(std::string_view clType) {
  constexpr std::string_view kPrefix = "CL_TYPE_";
  if (clType.substr(0, kPrefix.size()) == kPrefix) clType.remove_prefix(kPrefix.size());
  return clType;
}

const TypeRow* RowOf(std::string_view clType) {
  const std::string_view bare = Bare(clType);
  for (const TypeRow& row : kTypes) {
    if (row.type == bare) return &row;
  }
  return nullptr;
}

// Only these three give a nameless member a name in Inspect. SZDD is a Container in the table too,
// but its nameless member stays hidden.
bool IsCompressor(std::string_view clType) {
  const std::string_view bare = Bare(clType);
  return bare == "GZ" || bare == "BZ" || bare == "XZ";
}

bool IsTar(std::string_view clType) {
  const std::string_view bare = Bare(clType);
  return bare == "POSIX_TAR" || bare == "OLD_TAR";
}

// The member of a single-file compressor: the container's own name
// without its suffix.
std::string Decompressed(std::string_view container) {
  // "/t/b.TGZ" gives "b.TGZ", whose tail matches ".tgz" in lower case, and so "b.tar"; "/t/notes"
  // has no known suffix and gives "notes.out".
  const std::size_t slash = container.rfind('/');
  std::string base(slash == std::string_view::npos ? container : container.substr(slash + 1));
  for (std::string_view suffix : {".gz", ".tgz", ".bz2", ".tbz", ".xz", ".txz", ".z"}) {
    // The name must be longer than the suffix, or a file called just ".gz" would leave an empty
    // member name; it becomes ".gz.out".
    if (base.size() > suffix.size()) {
      std::string tail = base.substr(base.size() - suffix.size());
      std::transform(tail.begin(), tail.end(), tail.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (tail == suffix) {
        base.resize(base.size() - suffix.size());
        // A 't' after the dot marks the short forms .tgz, .tbz and .txz, which stand for a tar as
        // well as the compression.
        if (suffix[1] == 't') base += ".tar";
        return base;
      }
    }
  }
  return base + ".out";
}

// libclamav names a part it wrote out itself "clamav-" and 32 hex digits,
// with ".tmp" or not: that is no name the member had.
bool IsScratchName(std::string_view name) {
  constexpr std::string_view kPrefix = "clamav-";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  // 36 is 32 digits and the four characters of ".tmp". The length is tested first because substr
  // throws when its start lies past the end.
  if (name.size() == 36 && name.substr(32) == ".tmp") name.remove_suffix(4);
  if (name.size() != 32) return false;
  for (char c : name) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string TypeLabel(std::string_view clType) {
  if (const TypeRow* row = RowOf(clType)) return row->label;
  return std::string(Bare(clType));
}

ContainerClass ClassOfType(std::string_view clType) {
  if (const TypeRow* row = RowOf(clType)) return row->kind;
  return ContainerClass::Container;
}

// Takes off any mix of the two prefixes: ".//a" becomes "/a" and then "a". A leading "../" stays,
// as it matches neither.
std::string_view LayerTree::MemberName(std::string_view raw) {
  for (;;) {
    if (raw.substr(0, 2) == "./") {
      raw.remove_prefix(2);
    } else if (!raw.empty() && raw[0] == '/') {
      raw.remove_prefix(1);
    } else {
      return raw;
    }
  }
}

void LayerTree::Begin(std::string_view path, char recode, std::uint32_t deepest) {
  deepest_ = deepest;
  path_ = path;
  recode_ = recode;
  layers_.clear();
  open_.clear();
  kept_.clear();
  depthNoted_ = false;
  errorPhrase_.clear();
  errorDetail_.clear();
  objects_ = 0;
}

// Parents have smaller indexes than their children, so the climb ends, at the object (index 0) at
// the latest.
int LayerTree::Owner(int index) const {
  while (index > 0 && !layers_[index].shown) index = layers_[index].parent;
  return index;
}

void LayerTree::Inspect(int fd, const char* type, const char* name, std::uint32_t level,
                        bool normalized, bool skip, const Meaning* why) {
  // A layer at this level closes every open one at the same depth or deeper, even if no Post came
  // for it: at level 1 only the object stays open.
  if (open_.size() > level) open_.resize(level);
  Layer layer;
  layer.fd = fd;
  layer.type = type ? type : "";
  layer.label = TypeLabel(layer.type);
  layer.skipped = skip;
  if (!skip) ++objects_;
  // The object is recorded even when skipped. Once it is closed, or if level 0 comes again, the
  // stack is empty while layers_ is not, and the new layer is dropped.
  if (layers_.empty() || open_.empty()) {
    // The object itself (libclamav always starts with it).
    if (!layers_.empty()) return;
    layer.name = path_;
    layers_.push_back(layer);
    open_.push_back(0);
    return;
  }
  // rawParent is the layer that really encloses this one, owner the nearest shown one. They differ
  // when the encloser is hidden, and then the compressor rule below must not apply.
  const int rawParent = open_.back();
  const int owner = Owner(rawParent);
  layer.parent = owner;
  std::string_view member = MemberName(name ? name : "");
  if (IsScratchName(member)) member = {};
  if (normalized) {
    layer.shown = false;
  } else if (!member.empty()) {
    layer.name = std::string(member);
  } else if (owner == rawParent && IsCompressor(layers_[owner].type) &&
             layers_[owner].children.empty()) {
    // For "/t/a.tar.gz" the tar is hidden and the outer label becomes "TAR.GZ"; the tar's members
    // then hang on the outer file through Owner. For "/t/a.txt.gz" the member is named "a.txt".
    // The label test in Class relies on the "TAR." prefix.
    if (IsTar(layer.type)) {
      layer.shown = false;
      layers_[owner].label =
          "TAR." +
          std::string(Bare(layers_[owner].type) == "BZ" ? "BZ2" : Bare(layers_[owner].type));
    } else {
      layer.name = Decompressed(layers_[owner].name);
    }
  } else {
    layer.shown = false;
  }
  // A member that is passed over without a word is no member of the report.
  if (skip && !why) layer.shown = false;
  const int index = static_cast<int>(layers_.size());
  if (skip && why) layer.notes.push_back({*why, {}});
  // The deepest level is scanned but not opened: a container there is
  // where the nesting limit stopped.
  if (!skip && level == deepest_ && RowOf(layer.type) && layer.shown) {
    layer.notes.push_back({MeaningOf("Heuristics.Limits.Exceeded.MaxRecursion"), {}});
    depthNoted_ = true;
  }
  // Hidden layers are stored and opened too, so that their descriptor can be found and their
  // members can climb past them; they are just not listed as children. A skipped layer is not
  // opened and so never becomes a parent.
  layers_.push_back(std::move(layer));
  if (layers_[index].shown) layers_[owner].children.push_back(index);
  if (!skip) open_.push_back(index);
}

bool LayerTree::Kept(std::string_view name) const {
  return std::find(kept_.begin(), kept_.end(), name) != kept_.end();
}

// Searches only later entries, since a layer is stored after its parent. With index 1, a layer
// whose parents run 2, 1 counts; one whose parent is 0 steps past index and does not.
bool LayerTree::HeldBelow(int index, std::string_view name) const {
  for (std::size_t j = static_cast<std::size_t>(index) + 1; j < layers_.size(); ++j) {
    int up = layers_[j].parent;
    while (up > index) up = layers_[up].parent;
    if (up != index) continue;
    for (const Note& note : layers_[j].notes) {
      if (note.name == name) return true;
    }
  }
  return false;
}

// `name` must not be null. Both checks see only the notes recorded so far, so the member's finding
// has to arrive before its container's for the second to be dropped.
void LayerTree::Attribute(int index, const char* name) {
  const int owner = Owner(index);
  for (const Note& note : layers_[owner].notes) {
    if (note.name == name) return;
  }
  // A container stored without compression holds its member's bytes as
  // they are, and matches the member's signature itself: that is the
  // member's finding, told once, on the member.
  if (HeldBelow(owner, name)) return;
  layers_[owner].notes.push_back({MeaningOf(name), name});
}

namespace {

// Alerts that libclamav keeps for the end of the object and then tells on
// the object itself; the layer they belong to shows in its own result.
bool IsKeptAlert(std::string_view name) {
  // 11, 10 and 7 are the lengths of the three words compared. The first test also guards the
  // others, as substr(11) would throw on a shorter name.
  return name.substr(0, 11) == "Heuristics." &&
         (name.substr(11, 10) == "Encrypted." || name.substr(11, 7) == "Limits.");
}

bool IsDepthAlert(std::string_view name) {
  return name.find("Limits.Exceeded.MaxRecursion") != std::string_view::npos;
}

}  // namespace

void LayerTree::Found(int fd, const char* name) {
  if (!name) return;
  // The depth limit is told by the layer that reached it (Inspect).
  if (IsDepthAlert(name) && depthNoted_) return;
  if (IsKeptAlert(name)) {
    if (Kept(name)) return;
    kept_.emplace_back(name);
  }
  // An alert can come before any Inspect; the object then gets an entry without a descriptor, so
  // that the note has a place.
  if (layers_.empty()) layers_.push_back(Layer{-1, path_, {}, {}, -1, true, false, {}, {}});
  int index = 0;
  // Goes from the innermost layer outwards, so the deepest open one with this descriptor wins.
  // Without a match the alert falls to the object.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (layers_[*it].fd == fd) {
      index = *it;
      break;
    }
  }
  Attribute(index, name);
}

void LayerTree::Post(int fd, bool infected, const char* name) {
  for (std::size_t i = open_.size(); i-- > 0;) {
    if (layers_[open_[i]].fd != fd) continue;
    const int index = open_[i];
    // Closes this layer and whatever is still open inside it. The index is read before, because
    // its slot is gone afterwards.
    open_.resize(i);
    // An alert that libclamav keeps for the end of the object (heuristics,
    // limits, encrypted content) first shows in the result of the layer
    // it was raised in.
    if (infected && name && IsKeptAlert(name) && !Kept(name) &&
        !(IsDepthAlert(name) && depthNoted_)) {
      kept_.emplace_back(name);
      Attribute(index, name);
    }
    return;
  }
}

void LayerTree::End(const char* errorPhrase, const char* errorDetail, const char* name) {
  if (layers_.empty()) layers_.push_back(Layer{-1, path_, {}, {}, -1, true, false, {}, {}});
  if (errorPhrase) {
    errorPhrase_ = errorPhrase;
    errorDetail_ = errorDetail ? errorDetail : "";
  }
  // By now no layer can be told apart, so the alert goes to the object. Other names are ignored
  // here.
  if (name && IsKeptAlert(name) && !Kept(name) && !(IsDepthAlert(name) && depthNoted_))
    Attribute(0, name);
}

bool LayerTree::AnyFinding() const {
  for (const Layer& layer : layers_) {
    for (const Note& note : layer.notes) {
      if (IsFinding(note.meaning.kind)) return true;
    }
  }
  return false;
}

// Includes findings of hidden layers directly under the object, which Attribute moved to it. A
// kind appears once for each signature, so it may repeat.
std::vector<Kind> LayerTree::OwnFindings() const {
  std::vector<Kind> kinds;
  if (layers_.empty()) return kinds;
  for (const Note& note : layers_[0].notes) {
    if (IsFinding(note.meaning.kind)) kinds.push_back(note.meaning.kind);
  }
  return kinds;
}

ContainerClass LayerTree::Class() const {
  if (layers_.empty() || layers_[0].children.empty()) return ContainerClass::None;
  // A tar in a compressor counts as an archive, although the stored type, such as GZ, would give
  // Container.
  if (layers_[0].label.compare(0, 4, "TAR.") == 0) return ContainerClass::Archive;
  return ClassOfType(layers_[0].type);
}

// Writes the container line, then the members one level deeper, then the layer's own notes, and
// the scan error last. "Ok" is only for a layer with no members, notes or error, so a container
// without findings gets just its "archive" line.
void LayerTree::RenderLayer(std::string& out, int index, int depth, const std::string& path) const {
  const Layer& layer = layers_[index];
  if (!layer.children.empty()) {
    vtreport::AppendVerdictLine(out, depth, path, recode_, "archive", " " + layer.label);
    for (int child : layer.children) {
      RenderLayer(out, child, depth + 1, path + "/" + layers_[child].name);
    }
  }
  const bool ownError = index == 0 && !errorPhrase_.empty();
  if (layer.children.empty() && layer.notes.empty() && !ownError) {
    vtreport::AppendVerdictLine(out, depth, path, recode_, "Ok");
  }
  for (const Note& note : layer.notes) {
    if (IsFinding(note.meaning.kind)) {
      vtreport::AppendDetectionLine(out, depth, path, recode_, note.meaning.phrase, note.name);
    } else {
      vtreport::AppendVerdictLine(
          out, depth, path, recode_, note.meaning.phrase,
          note.meaning.kind == Kind::Encrypted ? "the content is encrypted" : "");
    }
  }
  if (ownError) vtreport::AppendVerdictLine(out, depth, path, recode_, errorPhrase_, errorDetail_);
}

void LayerTree::Render(std::string& out) const {
  if (layers_.empty()) return;
  RenderLayer(out, 0, 0, layers_[0].name);
}

}  // namespace vtclam
