// The generated tree that the walk, the scan, the report and the status
// benchmarks share. Every name, size and content follows from the file's
// index and a fixed seed, so the generator, the report writer and the
// window benchmarks agree on the tree without reading it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// splitmix64: a fixed, portable mixing function (the standard library's
// distributions differ between implementations; this does not).
std::uint64_t Mix(std::uint64_t x);

// A small deterministic generator built on Mix.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() { return Mix(state_ += 0x9e3779b97f4a7c15ull); }
  // 0 .. bound-1
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

// 100,000 files in 5,000 folders: 50 project folders, each holding 99
// module folders, and 20 files in every one of the 5,000. Small files (100
// to 3,999 bytes of text); every 1,000th file carries a signature.
class TreeLayout {
 public:
  static constexpr std::size_t kProjects = 50;
  static constexpr std::size_t kModulesPerProject = 99;
  static constexpr std::size_t kFilesPerFolder = 20;
  static constexpr std::size_t kFolders = kProjects * (1 + kModulesPerProject);
  static constexpr std::size_t kFiles = kFolders * kFilesPerFolder;

  // `root`: the tree's folder, without a trailing "/".
  explicit TreeLayout(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }

  // Folder `f` (0 .. kFolders-1) relative to the root; parents come first.
  static std::string Folder(std::size_t f);
  // File `i` (0 .. kFiles-1) relative to the root, in folder order.
  static std::string RelativePath(std::size_t i);
  std::string Path(std::size_t i) const { return root_ + "/" + RelativePath(i); }

  static std::size_t Size(std::size_t i);
  static bool Infected(std::size_t i) { return i % 1000 == 500; }

  // The file's Size(i) bytes: text lines; in an infected file `signature`
  // (shorter than 100 bytes) stands in the middle.
  static std::string Content(std::size_t i, const std::string& signature);

  // The sum of all file sizes.
  static unsigned long long TotalBytes();

 private:
  std::string root_;
};

// A word for names and text; none of them holds a phrase of the scanner's
// report, so a name never changes how its line is read.
const char* Word(std::size_t n);
std::size_t WordCount();

}  // namespace bench
