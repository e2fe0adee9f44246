/*
 * Computes the paths, sizes and contents of a generated file tree from file indexes alone. Each
 * value starts from Mix applied to kSeed and the index, so files can be described in any order and
 * repeated calls agree. Content relies on Size for its length, and TotalBytes adds up the same
 * sizes without building a text. Changing the seed, the word lists or their order changes the tree
 * for everything that uses it.
 */
#include "bench/support/Layout.h"

#include <cstdio>

namespace bench {

namespace {

constexpr std::uint64_t kSeed = 0x5eed0f7ee5ull;

const char* const kWords[] = {
    "quarterly", "summary",  "invoice",  "meeting",  "notes",    "draft",    "schedule",
    "design",    "layout",   "sketch",   "photo",    "holiday",  "letter",   "contract",
    "review",    "budget",   "minutes",  "agenda",   "travel",   "expenses", "customer",
    "supplier",  "project",  "release",  "planning", "research", "results",  "figures",
    "chapter",   "appendix", "template", "profile",  "settings", "history",  "catalogue",
    "inventory", "payroll",  "training", "proposal", "contacts",
};

const char* const kExtensions[] = {"txt", "c",   "h",   "html", "css", "pdf", "doc",
                                   "xls", "py",  "sh",  "md",   "xml", "log", "cfg",
                                   "jpg", "png", "odt", "csv",  "json"};

// N is deduced from the array type, so passing a pointer does not compile.
template <class T, std::size_t N>
constexpr std::size_t Count(T (&)[N]) {
  return N;
}

}  // namespace

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

const char* Word(std::size_t n) {
  return kWords[n % Count(kWords)];
}

std::size_t WordCount() {
  return Count(kWords);
}

std::string TreeLayout::Folder(std::size_t f) {
  char name[64];
  if (f < kProjects) {
    std::snprintf(name, sizeof name, "project-%02zu", f);
  } else {
    // Module folders are numbered after all 50 project folders: f = 149 gives sub = 99, which is
    // project-01/module-00.
    const std::size_t sub = f - kProjects;
    std::snprintf(name, sizeof name, "project-%02zu/module-%02zu", sub / kModulesPerProject,
                  sub % kModulesPerProject);
  }
  return name;
}

std::string TreeLayout::RelativePath(std::size_t i) {
  // Names hash the odd number i * 2 + 1 and Size the even i * 2, so the two never share an input.
  const std::uint64_t h = Mix(kSeed ^ (i * 2 + 1));
  char name[128];
  // The index in the name keeps files apart when their words and extension coincide.
  std::snprintf(name, sizeof name, "/%s_%s-%05zu.%s", Word(h & 0xff), Word((h >> 8) & 0xff), i,
                kExtensions[(h >> 16) % Count(kExtensions)]);
  return Folder(i / kFilesPerFolder) + name;
}

std::size_t TreeLayout::Size(std::size_t i) {
  // The remainder is 0 to 3899, hence 100 to 3999 bytes.
  return 100 + static_cast<std::size_t>(Mix(kSeed ^ (i * 2)) % 3900);
}

std::string TreeLayout::Content(std::size_t i, const std::string& signature) {
  const std::size_t size = Size(i);
  std::string text;
  text.reserve(size + 64);
  Random random(Mix(kSeed + i));
  std::size_t column = 0;
  while (text.size() < size) {
    const char* word = Word(random.Below(WordCount()));
    text += word;
    column += 1;
    text += (column % 9 == 0) ? '\n' : ' ';
  }
  // The loop may overshoot by part of a word; the cut makes the length exact.
  text.resize(size);
  text.back() = '\n';
  if (Infected(i) && signature.size() + 2 < size) {
    // As many bytes are replaced as inserted, so the size holds. With size 100 and a signature of
    // 90, it covers bytes 5 to 94 and the final newline stays.
    text.replace(size / 2 - signature.size() / 2, signature.size(), signature);
  }
  return text;
}

unsigned long long TreeLayout::TotalBytes() {
  unsigned long long total = 0;
  for (std::size_t i = 0; i < kFiles; ++i) total += Size(i);
  return total;
}

}  // namespace bench
