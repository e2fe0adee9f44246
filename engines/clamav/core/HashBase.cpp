/*
 * Loads hash signature files into sorted tables and looks up data in them by size and digest. Load
 * reads the ignore lists first, then hands each other file to AddText, which cuts it at line ends
 * and lets Parse fill one Part per piece, on several threads when the file is large. The finished
 * parts are appended to parts_ in file order, and that order decides which of several matching
 * signatures is reported. Wants answers from the size alone whether a lookup can succeed; Match
 * computes the digests it needs and lets a hit in a pass list override all signatures.
 */
#include "core/HashBase.h"

#include <fcntl.h>
#include <glib.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace vtclam {
namespace {

// Below this, a signature for any size is refused, as libclamav refuses it.
constexpr unsigned long long kAnySizeLevel = 73;
// Appended to the name of every signature kept, so the names that Match reports end in it.
constexpr std::string_view kUnofficial = ".UNOFFICIAL";
// A piece of a file is worth a thread of its own from this size.
constexpr std::size_t kPiece = 4u << 20;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

// Counts the CPUs this process may run on, which can be fewer than the machine has; 1 when that
// cannot be found out.
int Threads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::max(1, CPU_COUNT(&cpus)) : 1;
}

// Reads the file whole; a large one in pieces on several threads, each of
// which then has the pages it filled at hand.
bool ReadWhole(const std::string& path, int threads, std::unique_ptr<char[]>* buffer,
               std::string_view* text, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = std::strerror(errno);
    // The error text is taken before this call, since close may change errno.
    if (fd >= 0) close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  // Not cleared: each reader fills its own pages.
  buffer->reset(new char[size + 1]);
  char* data = buffer->get();
  std::size_t length = size;
  // One piece per full 4 MiB, at least one and at most `threads`: 10 MiB makes two pieces even
  // with eight threads. `threads` must be at least 1 for the clamp to be valid.
  const std::size_t count =
      std::clamp<std::size_t>(size / kPiece, 1, static_cast<std::size_t>(threads));
  std::vector<int> failed(count, 0);
  std::vector<std::size_t> lengths(count, 0);
  // Reads piece `i` to its place in the buffer. pread takes its own offset, so the threads can
  // share one descriptor, and each writes only its own slots of `failed` and `lengths`.
  const auto read = [&](std::size_t i) {
    std::size_t at = size / count * i;
    // The last piece also takes the remainder of the division.
    const std::size_t end = i + 1 == count ? size : size / count * (i + 1);
    while (at < end) {
      const ssize_t n = pread(fd, data + at, end - at, static_cast<off_t>(at));
      if (n > 0) {
        at += static_cast<std::size_t>(n);
      } else if (n == 0) {
        // Shorter than it was: the lines up to the first gap are read.
        failed[i] = -1;
        // An offset from the start of the file, not of the piece, so it can serve as the length of
        // the text.
        lengths[i] = at;
        return;
      } else if (errno != EINTR) {
        failed[i] = errno;
        return;
      }
    }
  };
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < count; ++i) others.emplace_back(read, i);
  read(0);
  for (std::thread& t : others) t.join();
  close(fd);
  // Goes through the pieces in file order: a read error in front of any gap fails the whole file,
  // while the first short piece ends the text and whatever happened in later pieces no longer
  // matters.
  for (std::size_t i = 0; i < count; ++i) {
    if (failed[i] > 0) {
      *error = std::strerror(failed[i]);
      return false;
    }
    if (failed[i] < 0) {
      length = lengths[i];
      break;
    }
  }
  *text = std::string_view(data, length);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one byte per two digits. The caller must have checked the length: `out` needs half as
// many bytes, and an odd last digit would be ignored.
bool Hex(std::string_view text, unsigned char* out) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  return true;
}

// Nineteen digits are at most 9999999999999999999, which still fits 64 bits, so the sum below
// cannot overflow. Signs and blanks are refused.
bool Number(std::string_view text, unsigned long long* value) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  *value = v;
  return true;
}

// Splits at ':' into at most `Max` fields; 0 when there are more.
template <std::size_t Max>
std::size_t Fields(std::string_view line, std::string_view (&out)[Max]) {
  // Empty fields count: "a::b" gives three and "a:" gives two. Even an empty line gives one, so 0
  // is free to mean too many.
  std::size_t n = 0;
  for (;;) {
    if (n == Max) return 0;
    const std::size_t colon = line.find(':');
    out[n++] = line.substr(0, colon);
    if (colon == std::string_view::npos) return n;
    line.remove_prefix(colon + 1);
  }
}

// The next line of `text` without its end and trailing blanks.
std::string_view NextLine(std::string_view& text) {
  // A last line without a newline is taken to the end of the text, which then becomes empty and
  // ends the caller's loop.
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// Name offsets grow with the lines, so equal signatures keep the order
// of loading: the first one read is the one found.
struct BySizeThenDigest {
  template <typename E>
  bool operator()(const E& a, const E& b) const {
    if (a.size != b.size) return a.size < b.size;
    const int c = std::memcmp(a.digest, b.digest, sizeof a.digest);
    return c != 0 ? c < 0 : a.name < b.name;
  }
};

// For the entries of any size, whose size field stays 0 and says nothing.
struct ByDigest {
  template <typename E>
  bool operator()(const E& a, const E& b) const {
    const int c = std::memcmp(a.digest, b.digest, sizeof a.digest);
    return c != 0 ? c < 0 : a.name < b.name;
  }
};

// Whether the table could match data of this size, without a digest being needed. One signature
// for any size makes every size possible. `sized` must already be sorted.
template <typename T>
bool HasSize(const T& table, std::uint64_t size) {
  if (!table.any.empty()) return true;
  if (size > UINT32_MAX) return false;
  const auto it =
      std::lower_bound(table.sized.begin(), table.sized.end(), size,
                       [](const auto& entry, std::uint64_t value) { return entry.size < value; });
  return it != table.sized.end() && it->size == size;
}

// The first entry for this size and digest, or null.
template <typename E, std::size_t N>
const E* Lookup(const std::vector<E>& sized, const std::vector<E>& any, std::uint64_t size,
                const unsigned char (&digest)[N]) {
  // Entries for the exact size come before those for any size. Sizes beyond 32 bits cannot be in
  // `sized`, because Parse refuses them.
  if (size <= UINT32_MAX) {
    const auto it =
        std::lower_bound(sized.begin(), sized.end(), size, [&](const E& e, std::uint64_t s) {
          if (e.size != s) return e.size < s;
          return std::memcmp(e.digest, digest, N) < 0;
        });
    if (it != sized.end() && it->size == size && std::memcmp(it->digest, digest, N) == 0)
      return &*it;
  }
  // The searched value 0 is a placeholder; the comparison uses the captured digest.
  const auto it = std::lower_bound(any.begin(), any.end(), 0, [&](const E& e, int) {
    return std::memcmp(e.digest, digest, N) < 0;
  });
  if (it != any.end() && std::memcmp(it->digest, digest, N) == 0) return &*it;
  return nullptr;
}

// The digest of `data`, computed once per kind of hash and layer.
template <std::size_t N>
struct Digest {
  // Once set, the stored bytes are returned whatever the arguments, so one object must serve one
  // kind of hash and one block of data.
  bool done = false;
  unsigned char bytes[N];
  const unsigned char (&Of(GChecksumType type, const void* data, std::size_t size))[N] {
    if (!done) {
      std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(type),
                                                                 g_checksum_free);
      // GLib takes the length as a signed size: feed it in pieces.
      const auto* p = static_cast<const guchar*>(data);
      // Steps of 1 GiB: 2.5 GiB of data take three updates.
      for (std::size_t left = size; left > 0;) {
        const std::size_t piece = std::min<std::size_t>(left, 1u << 30);
        g_checksum_update(sum.get(), p, static_cast<gssize>(piece));
        p += piece;
        left -= piece;
      }
      // GLib expects the room in `bytes` here and stores the count written, so N must be the
      // length of the digest that `type` yields.
      gsize length = N;
      g_checksum_get_digest(sum.get(), bytes, &length);
      done = true;
    }
    return bytes;
  }
};

}  // namespace

// The folder is cut off first, so that a dot in a folder's name is not taken for the start of an
// extension.
HashFile HashFileKind(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return HashFile::None;
  const std::string ext = Lower(name.substr(dot + 1));
  if (ext == "hdb" || ext == "hsb" || ext == "hdu" || ext == "hsu") return HashFile::Signatures;
  if (ext == "fp" || ext == "sfp") return HashFile::Passes;
  if (ext == "ign" || ext == "ign2") return HashFile::Ignores;
  return HashFile::None;
}

bool HashBase::Load(const std::vector<std::string>& files, std::string* badFile,
                    std::string* error) {
  const int threads = Threads();
  std::unique_ptr<char[]> buffer;
  std::string_view text;
  // Two passes over the same list: Parse consults ignores_ while it reads signatures, so an ignore
  // file must take effect even when it is listed after them. Pass lists are read in the second
  // pass.
  for (HashFile pass : {HashFile::Ignores, HashFile::Signatures}) {
    for (const std::string& file : files) {
      const HashFile kind = HashFileKind(file);
      if (kind == HashFile::None || (pass == HashFile::Ignores) != (kind == HashFile::Ignores))
        continue;
      // `text` points into `buffer`, which the next file replaces. That works because names and
      // digests are copied out while parsing.
      if (!ReadWhole(file, threads, &buffer, &text, error) ||
          !AddText(kind, text, error, threads)) {
        *badFile = file;
        // Parts of files loaded before the bad one stay in parts_.
        return false;
      }
    }
  }
  // What is loaded is only read from here on.
  ignores_.clear();
  return true;
}

bool HashBase::AddIgnores(std::string_view text) {
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    if (line.empty() || line[0] == '#') continue;
    // "NAME", "NAME:MD5 OF THE LINE" (ign2) or "DATABASE:LINE:NAME" (ign).
    std::string_view f[3];
    const std::size_t n = Fields(line, f);
    if (n == 0) return false;
    const std::string_view name = n == 3 ? f[2] : f[0];
    if (name.empty()) return false;
    // An empty sum stands for any line of that name. Given sums are lowercased, since GLib writes
    // its hex digits in lower case and they are compared as text.
    ignores_[std::string(name)].push_back(n == 2 ? Lower(f[1]) : std::string());
  }
  return true;
}

// `line` must be as NextLine returns it, without line end and trailing blanks, because the sum is
// taken over exactly these bytes.
bool HashBase::Ignored(std::string_view name, std::string_view line) const {
  const auto it = ignores_.find(name);
  if (it == ignores_.end()) return false;
  std::string sum;
  for (const std::string& lineMd5 : it->second) {
    if (lineMd5.empty()) return true;
    // The sum is computed at most once per call, and not at all when an entry without a sum comes
    // first.
    if (sum.empty()) {
      std::unique_ptr<gchar, decltype(&g_free)> hex(
          g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(line.data()),
                                      line.size()),
          g_free);
      sum = hex.get();
    }
    if (lineMd5 == sum) return true;
  }
  return false;
}

// Runs on several threads at once: it writes to `*part` alone and only reads the members, so
// ignores_ must not change meanwhile.
void HashBase::Parse(std::string_view text, Part* part) const {
  Tables& tables = part->tables;
  // Room for every line there can be: what is not used is never touched.
  tables.md5.sized.reserve(text.size() / 36);
  part->names.reserve(text.size() / 2);
  std::size_t number = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, so that a reported number fits the file.
    ++number;
    const std::string_view line = NextLine(text);
    if (line.empty() || line[0] == '#') continue;
    std::string_view f[5];
    const std::size_t n = Fields(line, f);
    unsigned long long size = 0, minLevel = 0, maxLevel = 0;
    const std::string_view hash = f[0];
    const bool anySize = n >= 2 && f[1] == "*";
    unsigned char digest[32];
    // A line is hash:size:name, then optionally the lowest and highest level. As minLevel starts
    // at 0, a "*" size without a level is refused. The hash length is checked before Hex runs,
    // which keeps the result within the 32 bytes of `digest`.
    if (n < 3 || f[2].empty() || (!anySize && (!Number(f[1], &size) || size > UINT32_MAX)) ||
        (n > 3 && !Number(f[3], &minLevel)) || (n > 4 && !Number(f[4], &maxLevel)) ||
        (anySize && minLevel < kAnySizeLevel) ||
        (hash.size() != 32 && hash.size() != 40 && hash.size() != 64) || !Hex(hash, digest)) {
      // Counted from 1 within this piece; 0 means no bad line. The tables stay unsorted, so the
      // part must not be used.
      part->badLine = number;
      return;
    }
    // Signatures for other versions of libclamav, and those the run does
    // not want, are left out without a word, as libclamav leaves them.
    if (minLevel > functionality_ || (n > 4 && maxLevel < functionality_)) continue;
    const std::string_view name = f[2];
    std::uint32_t nameAt = 0;
    // Entries of a pass list keep no name and are not counted, and neither the heuristics switch
    // nor the ignore lists apply to them.
    if (!part->passes) {
      if (!suspicious_ && name.substr(0, 11) == "Heuristics.") continue;
      if (!ignores_.empty() && Ignored(name, line)) continue;
      // An offset and not a pointer, because `names` may move when it grows.
      nameAt = static_cast<std::uint32_t>(part->names.size());
      part->names.append(name);
      part->names.append(kUnofficial);
      // The null lets Match hand out a pointer into `names` as a C string.
      part->names.push_back('\0');
      ++part->signatures;
    }
    // The entry type sets how many digest bytes are copied, so the table has to be chosen by the
    // length of the hash, as is done below.
    const auto add = [&](auto& table) {
      auto& list = anySize ? table.any : table.sized;
      list.emplace_back();
      auto& e = list.back();
      e.size = static_cast<std::uint32_t>(size);
      e.name = nameAt;
      std::memcpy(e.digest, digest, sizeof e.digest);
    };
    if (hash.size() == 32) {
      add(tables.md5);
    } else if (hash.size() == 40) {
      add(tables.sha1);
    } else {
      add(tables.sha256);
    }
  }
  // HasSize and Lookup use binary search, so each list must be sorted in the order that they
  // compare by.
  const auto sort = [](auto& table) {
    std::sort(table.sized.begin(), table.sized.end(), BySizeThenDigest());
    std::sort(table.any.begin(), table.any.end(), ByDigest());
  };
  sort(tables.md5);
  sort(tables.sha1);
  sort(tables.sha256);
}

bool HashBase::AddText(HashFile kind, std::string_view text, std::string* error, int threads) {
  if (kind == HashFile::Ignores) {
    if (AddIgnores(text)) return true;
    *error = "Malformed database";
    return false;
  }
  // Pieces of whole lines.
  const std::size_t count = std::clamp<std::size_t>(text.size() / kPiece, 1,
                                                    static_cast<std::size_t>(std::max(1, threads)));
  std::vector<std::string_view> pieces;
  std::string_view rest = text;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Looks for the first line end at or after an even share of the text and cuts behind it, so
    // that no line is split. Without another line end the rest stays one piece, and there are
    // fewer pieces than `count`.
    const std::size_t cut = rest.find('\n', std::min(rest.size(), text.size() / count));
    if (cut == std::string_view::npos) break;
    pieces.push_back(rest.substr(0, cut + 1));
    rest.remove_prefix(cut + 1);
  }
  pieces.push_back(rest);
  // Made in full before the threads start: each thread holds a pointer to its part, which a
  // growing vector would invalidate.
  std::vector<Part> parts(pieces.size());
  for (Part& part : parts) part.passes = kind == HashFile::Passes;
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < pieces.size(); ++i)
    others.emplace_back([this, &pieces, &parts, i] { Parse(pieces[i], &parts[i]); });
  Parse(pieces[0], &parts[0]);
  for (std::thread& t : others) t.join();
  std::size_t linesBefore = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].badLine != 0) {
      *error = "Malformed database (line " + std::to_string(linesBefore + parts[i].badLine) + ")";
      return false;
    }
    linesBefore += static_cast<std::size_t>(std::count(pieces[i].begin(), pieces[i].end(), '\n'));
  }
  // Reached only when every piece parsed, so a malformed file adds nothing. Keeping the order of
  // the pieces keeps the order of loading.
  for (Part& part : parts) {
    signatures_ += part.signatures;
    parts_.push_back(std::move(part));
  }
  return true;
}

// False means that Match would find nothing for data of this size, neither a signature nor a pass.
bool HashBase::Wants(std::uint64_t size) const {
  for (const Part& p : parts_) {
    const Tables& t = p.tables;
    if (HasSize(t.md5, size) || HasSize(t.sha1, size) || HasSize(t.sha256, size)) return true;
  }
  return false;
}

void HashBase::Match(const void* data, std::size_t size, bool* passed,
                     std::vector<const char*>* names) const {
  Digest<16> md5;
  Digest<20> sha1;
  Digest<32> sha256;
  // Per kind of hash, the first signature found in the order of loading.
  const char* found[3] = {nullptr, nullptr, nullptr};
  const auto check = [&](const Part& part, const auto& table, auto& digest, GChecksumType type,
                         const char*& name) {
    // A later signature of the same kind cannot replace the first, but pass lists still have to be
    // checked, as they can overrule it.
    if (name && !part.passes) return false;
    // Tested before the digest is asked for, so a kind of hash that no table needs for this size
    // is never computed.
    if (!HasSize(table, size)) return false;
    const auto* e = Lookup(table.sized, table.any, size, digest.Of(type, data, size));
    if (!e) return false;
    // Points into the part's own names: it holds only as long as this object lives and nothing
    // more is loaded.
    if (!part.passes) name = &part.names[e->name];
    return true;
  };
  *passed = false;
  for (const Part& part : parts_) {
    const Tables& t = part.tables;
    const bool md5Hit = check(part, t.md5, md5, G_CHECKSUM_MD5, found[0]);
    const bool sha1Hit = check(part, t.sha1, sha1, G_CHECKSUM_SHA1, found[1]);
    const bool sha256Hit = check(part, t.sha256, sha256, G_CHECKSUM_SHA256, found[2]);
    if (part.passes && (md5Hit || sha1Hit || sha256Hit)) {
      *passed = true;
      // Signatures found in earlier parts are dropped: `*names` is left as it was.
      return;
    }
  }
  // Appends at most three names, in the order MD5, SHA-1, SHA-256, whichever was loaded first.
  for (const char* name : found) {
    if (name) names->push_back(name);
  }
}

}  // namespace vtclam
