// One object's scan as libclamav walks it, and the report lines it gives.
//
// libclamav scans a file as a tree of layers: the file, the members it
// unpacks, their members, and layers of its own (a normalised copy of a
// page, a decompressed stream). Its callbacks tell of each new layer
// (file inspection: depth, type, the member's own name where the format
// keeps one), of each signature match (virus found, on the layer's
// descriptor) and of each layer's end (post scan, with the result so far).
// The tree records them and writes the object's lines in one piece:
//
//   /t/a.zip - archive ZIP
//   >/t/a.zip/dir/x.exe infected with Win.Test.X-1
//   >/t/a.zip/readme.txt - Ok
//
// Layers without a name of their own (the tar inside a .tar.gz, the
// streams of a PDF, an unpacked executable) and normalised layers are not
// members a user could find: their findings count for the nearest layer
// that has a name, and a tar directly inside a single-file compressor
// names it "TAR.GZ" and so on. The only member of a single-file compressor
// is named after the container without its suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/NameMap.h"

namespace vtclam {

// Which action key a container with a finding in a member falls under.
enum class ContainerClass { None, Archive, Container, Mail };

// The label of a libclamav type in "archive LABEL" ("CL_TYPE_ZIP": "ZIP").
std::string TypeLabel(std::string_view clType);
ContainerClass ClassOfType(std::string_view clType);

class LayerTree {
 public:
  // `path`: the object's path as the report names it; `recode`: the
  // configuration's recode character for names.
  // `deepest`: the deepest level libclamav scans (its recursion limit less
  // one): containers there are not opened.
  void Begin(std::string_view path, char recode, std::uint32_t deepest = 1000);

  // A new layer. `skip` (with `why`, which may be nothing): the layer is
  // passed over (not scanned, a note is written when `why` says so).
  void Inspect(int fd, const char* type, const char* name, std::uint32_t level, bool normalized,
               bool skip, const Meaning* why);
  void Found(int fd, const char* name);
  void Post(int fd, bool infected, const char* name);
  // The whole scan ended with this result: when it failed, the verdict
  // phrase and what follows it; its alert, when nothing told of it before.
  void End(const char* errorPhrase, const char* errorDetail, const char* name);

  // The object's lines, each ended by "\n".
  void Render(std::string& out) const;

  // What the actions need.
  bool AnyFinding() const;
  // Findings of the object itself (not of a member with a name).
  std::vector<Kind> OwnFindings() const;
  ContainerClass Class() const;
  long Objects() const { return objects_; }
  bool Failed() const { return !errorPhrase_.empty(); }

  // The member name as the tree shows it: "./" and "/" taken off its front.
  static std::string_view MemberName(std::string_view raw);

 private:
  struct Note {
    Meaning meaning;
    std::string name;  // the signature name
  };
  struct Layer {
    int parent = -1;  // shown layer this one belongs to
    std::string name;
    std::string type;
    std::string label;
    int fd = -1;
    bool shown = true;
    bool skipped = false;
    std::vector<int> children;
    std::vector<Note> notes;
  };

  int Owner(int index) const;  // the shown layer that holds this one's findings
  void Attribute(int index, const char* name);
  bool Kept(std::string_view name) const;
  bool HeldBelow(int index, std::string_view name) const;
  void RenderLayer(std::string& out, int index, int depth, const std::string& path) const;

  std::string path_;
  char recode_ = '?';
  std::vector<Layer> layers_;
  std::vector<int> open_;          // the layers being scanned, by depth
  std::vector<std::string> kept_;  // kept alerts already told
  std::uint32_t deepest_ = 1000;
  bool depthNoted_ = false;
  std::string errorPhrase_;
  std::string errorDetail_;
  long objects_ = 0;
};

}  // namespace vtclam
