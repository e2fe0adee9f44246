// The hash signatures of the plain databases (hdb, hsb and their PUA forms
// hdu, hsu), matched by the engine itself instead of by libclamav.
//
// Why: a hash signature needs nothing compiled, only a lookup by size and
// digest, yet libclamav spends about a microsecond and a hundred bytes on
// each while it loads (a million of them take longer than the scan of a
// large tree on all cores). Here they go into sorted tables, read on all
// cores in a fraction of that time and half the memory, and every layer
// libclamav scans is looked up in them: a layer whose size some signature
// has is hashed, as libclamav does. The false-positive lists (fp, sfp) let
// a layer and everything in it through; the ignore lists (ign, ign2) take
// signatures out by name. Signed databases (cvd, cld) stay whole with
// libclamav: what they hold is verified and official as a whole.
//
// Lines read as libclamav reads them: "HASH:SIZE:NAME[:MINFLEVEL[:MAXFLEVEL]]",
// the hash in hex (32 digits MD5, 40 SHA-1, 64 SHA-256), SIZE in bytes or
// "*" for any size (which needs a minimum functionality level of 73); "#"
// starts a comment. A name gets ".UNOFFICIAL", as every signature outside
// a signed database does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vtclam {

enum class HashFile { None, Signatures, Passes, Ignores };

// What the engine does with a database file of this name itself.
HashFile HashFileKind(std::string_view path);

class HashBase {
 public:
  // `functionality`: the running libclamav's level; `suspicious`: whether
  // signatures that only suspect ("Heuristics.") are wanted.
  HashBase(unsigned functionality, bool suspicious)
      : functionality_(functionality), suspicious_(suspicious) {}

  // Reads every ignore list among `files` first, then every signature and
  // pass list. False with the file and the reason at the first that
  // cannot be read or has a line that is not a signature.
  bool Load(const std::vector<std::string>& files, std::string* badFile, std::string* error);

  // Adds the lines of one file of that kind, reading large ones on up to
  // `threads` threads. An ignore list must come before the signatures it
  // takes out.
  bool AddText(HashFile kind, std::string_view text, std::string* error, int threads = 1);

  std::size_t Signatures() const { return signatures_; }

  // Whether a layer of `size` bytes must be hashed at all.
  bool Wants(std::uint64_t size) const;
  // The names of the signatures `data` matches (one per kind of hash);
  // `passed`: a pass list lets it through, and nothing is appended.
  void Match(const void* data, std::size_t size, bool* passed,
             std::vector<const char*>* names) const;

  template <std::size_t N>
  struct Entry {
    std::uint32_t size;
    std::uint32_t name;  // offset in the names (nothing in pass lists)
    unsigned char digest[N];
  };
  template <std::size_t N>
  struct Table {
    std::vector<Entry<N>> sized;  // by size and digest
    std::vector<Entry<N>> any;    // any size: by digest
  };
  struct Tables {
    Table<16> md5;
    Table<20> sha1;
    Table<32> sha256;
  };
  // The lines of one piece of a file, read apart from the others and
  // kept as they were read: a lookup asks every piece in the order of
  // loading (joining them would cost more than the reading).
  struct Part {
    bool passes = false;
    Tables tables;
    std::string names;
    std::size_t signatures = 0;
    std::size_t badLine = 0;  // 1-based within the piece; 0: none
  };

 private:
  void Parse(std::string_view text, Part* part) const;
  bool AddIgnores(std::string_view text);
  bool Ignored(std::string_view name, std::string_view line) const;

  unsigned functionality_;
  bool suspicious_;
  std::vector<Part> parts_;
  // Ignore list entries by name: the MD5s of the lines they mean (an empty
  // one: every line of that name).
  std::map<std::string, std::vector<std::string>, std::less<>> ignores_;
  std::size_t signatures_ = 0;
};

}  // namespace vtclam
