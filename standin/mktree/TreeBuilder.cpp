/*
 * Interprets a small line language that makes folders, files, links and archives below a root.
 * BuildTree takes the text line by line, Tokenize cuts a line into words, and Builder::Run carries
 * it out at once, so a line can use what earlier lines made, and a failure leaves their results in
 * place. Piece, Source and Archive assemble contents in memory and Store puts them away, either on
 * disk or, for names that begin with '@', in the builder's staged_ map. Errors travel as
 * exceptions up to BuildTree, which adds the line number.
 */
#include "mktree/TreeBuilder.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace standin {
namespace {

using Bytes = std::string;

// Entries get a fixed time so that the archives are the same on every build.
constexpr time_t kEntryTime = 1704103200;  // 2024-01-01 10:00 UTC

// Carries a finished message up from any depth. It is no std::exception, so BuildTree catches it
// separately.
struct Failure {
  std::string what;
};

// Splits a line at blanks and tabs. Escapes work only inside quotes; an unquoted word takes
// backslashes and inner quotes literally. A closing quote ends its token even without a blank, so
// "a"b gives two tokens.
bool Tokenize(const std::string& line, std::vector<std::string>* tokens, std::string* why) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
      tokens->push_back(token);
      continue;
    }
    // A quoted token keeps its quotes' meaning through a leading NUL-free
    // marker: the first character of a quoted token in `tokens` is '"'.
    token += '"';
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && i < line.size()) {
        c = line[i++];
        switch (c) {
          case 'n':
            token += '\n';
            break;
          case 't':
            token += '\t';
            break;
          case 'r':
            token += '\r';
            break;
          case '0':
            // std::string can hold a NUL byte, so it stays part of the content.
            token += '\0';
            break;
          case 'x':
            if (i + 1 < line.size()) {
              // "\x41" adds the byte 0x41. stoi throws when it finds no hex digit, and BuildTree
              // reports that as the line's error.
              token += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
              i += 2;
            }
            break;
          default:
            token += c;
        }
        continue;
      }
      token += c;
    }
    if (!closed) {
      *why = "a quoted text has no closing quote";
      return false;
    }
    tokens->push_back(token);
  }
  return true;
}

// Only the leading marker has to go, because Tokenize did not store the closing quote.
std::string Unquoted(const std::string& token) {
  return !token.empty() && token[0] == '"' ? token.substr(1) : token;
}

std::string Base64(const Bytes& data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // Going through unsigned char stops a byte from 0x80 up from being sign-extended over the rest
    // of the group.
    const unsigned b0 = static_cast<unsigned char>(data[i]);
    const unsigned b1 = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
    const unsigned b2 = i + 2 < data.size() ? static_cast<unsigned char>(data[i + 2]) : 0;
    const unsigned v = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    // Padding stands for input bytes that do not exist: the single byte "M" (0x4d) gives the
    // indexes 19 and 16, so "TQ==".
    out += i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[v & 63] : '=';
    column += 4;
    // A line holds 19 groups of four characters, which is 57 input bytes. The check after the loop
    // ends a shorter last line, and empty input yields no line at all.
    if (column >= 76) {
      out += '\n';
      column = 0;
    }
  }
  if (column > 0) out += '\n';
  return out;
}

// Holds the state of one build: the root and the staged contents, which last as long as the
// builder does. The signatures are kept by reference, so their list must outlive it.
class Builder {
 public:
  Builder(const std::string& root, const std::vector<Signature>& signatures)
      : root_(root), signatures_(signatures) {}

  // Needs at least one word, which BuildTree ensures by skipping blank lines. A known verb with a
  // wrong number of words fails its condition and ends in the last branch.
  void Run(const std::vector<std::string>& t) {
    const std::string& verb = t[0];
    if (verb == "dir" && t.size() == 2) {
      MakeDirs(Full(Checked(t[1])));
    } else if (verb == "file" && t.size() >= 2) {
      Bytes content;
      // The pieces are joined in order with nothing between them; no pieces make an empty file.
      for (std::size_t i = 2; i < t.size(); ++i) content += Piece(t[i]);
      Store(t[1], content);
    } else if (verb == "link" && t.size() == 3) {
      const std::string path = Full(Checked(t[1]));
      MakeParents(path);
      // symlink does not replace an existing name. The result is ignored because usually there is
      // nothing to remove, and anything left over makes symlink fail.
      unlink(path.c_str());
      // The target is stored as written; it may be absolute and need not exist.
      if (symlink(Unquoted(t[2]).c_str(), path.c_str()) != 0) Fail("symlink", path);
    } else if (verb == "archive" && t.size() >= 3) {
      Store(t[2], Archive(t[1], std::vector<std::string>(t.begin() + 3, t.end())));
    } else if (verb == "mode" && t.size() == 3) {
      const std::string path = Full(Checked(t[1]));
      // The mode is read in base 8, so "644" means 6 * 64 + 4 * 8 + 4 = 420.
      if (chmod(path.c_str(), static_cast<mode_t>(std::stoul(t[2], nullptr, 8))) != 0) {
        Fail("chmod", path);
      }
    } else {
      throw Failure{"unknown directive or wrong number of arguments: " + verb};
    }
  }

 private:
  // Returns the path without its quote marker, or throws when it is empty, absolute or has a ".."
  // component.
  static std::string Checked(const std::string& token) {
    const std::string path = Unquoted(token);
    if (path.empty() || path[0] == '/') throw Failure{"paths are relative to the tree: " + path};
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
      // Whole components are compared: "a..b" passes and "a/../b" does not. "." passes too, and
      // BuildTree relies on that to create the root.
      if (part == "..") throw Failure{"a path must not leave the tree: " + path};
    }
    return path;
  }

  std::string Full(const std::string& relative) const { return root_ + "/" + relative; }

  // The message is taken from errno, so no call that changes errno may come between the failure
  // and this one.
  [[noreturn]] static void Fail(const char* what, const std::string& path) {
    throw Failure{std::string(what) + " " + path + ": " + std::strerror(errno)};
  }

  static void MakeDirs(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
      // Results are ignored here because most parents exist already; one that cannot be made shows
      // up as an error of the last mkdir.
      mkdir(path.substr(0, at).c_str(), 0755);
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir", path);
  }

  static void MakeParents(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A slash at index 0 means the parent is "/", which needs no creating.
    if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  }

  // Fetches the bytes behind a name: '@' names come from staged_, others from the tree itself, so
  // the file must have been made by an earlier line or an earlier run.
  Bytes Source(const std::string& token) {
    const std::string name = Unquoted(token);
    if (!name.empty() && name[0] == '@') {
      auto it = staged_.find(name);
      if (it == staged_.end()) throw Failure{"no staged file " + name};
      return it->second;
    }
    std::ifstream in(Full(Checked(name)), std::ios::binary);
    if (!in) throw Failure{"cannot read " + name};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  Bytes Piece(const std::string& token) {
    // Quoted text is handled before the search for a colon, so a text such as "hex:41" stays text.
    if (!token.empty() && token[0] == '"') return token.substr(1);
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) throw Failure{"not a content piece: " + token};
    const std::string kind = token.substr(0, colon);
    const std::string arg = token.substr(colon + 1);
    if (kind == "hex") {
      std::string bytes;
      if (!ParseHex(arg, &bytes)) throw Failure{"bad hex: " + arg};
      return bytes;
    }
    if (kind == "sig") {
      for (const Signature& sig : signatures_) {
        // When several bases define the same name, the one loaded first wins.
        if (sig.name == arg) return sig.pattern;
      }
      throw Failure{"no signature named " + arg};
    }
    if (kind == "zeros") return Bytes(std::stoul(arg), '\0');
    if (kind == "random") {
      Bytes bytes(std::stoul(arg), '\0');
      // The fixed start value makes the bytes the same on every run, and a shorter piece is a
      // prefix of a longer one. It must not be 0, since shifts and XORs would then yield nothing
      // but zeros.
      std::uint32_t state = 2463534242u;
      for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xff);
      }
      return bytes;
    }
    if (kind == "copy") return Source(arg);
    if (kind == "cut") {
      // cut:N:SOURCE, the first N bytes: a damaged copy.
      const std::size_t second = arg.find(':');
      if (second == std::string::npos) throw Failure{"cut:N:SOURCE expected"};
      // SOURCE is a name, not another piece: "cut:4:@a.zip" gives the first four bytes of the
      // staged @a.zip. An N beyond the end gives the whole content.
      return Source(arg.substr(second + 1)).substr(0, std::stoul(arg.substr(0, second)));
    }
    if (kind == "base64") return Base64(Source(arg));
    throw Failure{"unknown content piece: " + kind};
  }

  void Store(const std::string& token, const Bytes& content) {
    const std::string name = Unquoted(token);
    if (!name.empty() && name[0] == '@') {
      // The key keeps its '@', as Source looks it up that way. Storing under the same name again
      // replaces the content.
      staged_[name] = content;
      return;
    }
    const std::string path = Full(Checked(name));
    MakeParents(path);
    // Replace, do not rewrite: an earlier run may have left the file
    // unreadable (mode 000) or a cure may have changed it.
    unlink(path.c_str());
    // O_EXCL makes this fail when the name is still there, for example a folder that unlink could
    // not remove.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail("create", path);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
      // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
      const ssize_t n = write(fd, data, left);
      if (n <= 0) {
        close(fd);
        Fail("write", path);
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    close(fd);
  }

  // Collects libarchive's output in the Bytes given to archive_write_open. Returning the full size
  // tells the library that the block was taken.
  static la_ssize_t WriteCallback(struct archive*, void* data, const void* buffer, size_t size) {
    static_cast<Bytes*>(data)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
  }

  // Packs the members into an archive in memory and returns its bytes. Store can then stage them,
  // which lets a later line nest one archive in another without a file on disk.
  Bytes Archive(const std::string& format, const std::vector<std::string>& members) {
    std::unique_ptr<struct archive, int (*)(struct archive*)> a(archive_write_new(),
                                                                archive_write_free);
    int rc = ARCHIVE_OK;
    bool single = false;
    if (format == "zip") {
      rc = archive_write_set_format_zip(a.get());
    } else if (format == "zip-encrypted") {
      rc = archive_write_set_format_zip(a.get());
      // The option names the zip module, so the format has to be set first; each step runs only
      // when the one before succeeded.
      if (rc == ARCHIVE_OK) rc = archive_write_set_options(a.get(), "zip:encryption=zipcrypt");
      if (rc == ARCHIVE_OK) rc = archive_write_set_passphrase(a.get(), "plumb");
    } else if (format == "7z") {
      rc = archive_write_set_format_7zip(a.get());
    } else if (format == "tar" || format == "tar.gz" || format == "tgz" || format == "tar.bz2" ||
               format == "tar.xz") {
      // These formats share one tar container; the filters below compress its output, and plain
      // "tar" gets none.
      rc = archive_write_set_format_pax_restricted(a.get());
      if (format == "tar.gz" || format == "tgz") archive_write_add_filter_gzip(a.get());
      if (format == "tar.bz2") archive_write_add_filter_bzip2(a.get());
      if (format == "tar.xz") archive_write_add_filter_xz(a.get());
    } else if (format == "ar") {
      rc = archive_write_set_format_ar_svr4(a.get());
    } else if (format == "cpio") {
      rc = archive_write_set_format_cpio_newc(a.get());
    } else if (format == "gz" || format == "bz2" || format == "xz") {
      single = true;
      // The raw format writes the content without header or name, so the filter's output is the
      // whole file. That leaves room for just one member, which is checked below.
      rc = archive_write_set_format_raw(a.get());
      if (format == "gz") archive_write_add_filter_gzip(a.get());
      if (format == "bz2") archive_write_add_filter_bzip2(a.get());
      if (format == "xz") archive_write_add_filter_xz(a.get());
    } else {
      throw Failure{"unknown archive format: " + format};
    }
    if (rc != ARCHIVE_OK) throw Failure{"libarchive cannot write " + format};
    if (single && members.size() != 1) throw Failure{format + " holds exactly one member"};
    // A last block size of 1 keeps libarchive from padding the output to a full block.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    Bytes out;
    if (archive_write_open(a.get(), &out, nullptr, WriteCallback, nullptr) != ARCHIVE_OK) {
      throw Failure{archive_error_string(a.get())};
    }
    for (const std::string& member : members) {
      const std::string spec = Unquoted(member);
      const std::size_t eq = spec.find('=');
      // A member is SOURCE or SOURCE=NAME, split at the first '='. Without one, substr takes the
      // whole text.
      const std::string source = spec.substr(0, eq);
      std::string name = eq == std::string::npos ? source : spec.substr(eq + 1);
      if (eq == std::string::npos) {
        // A default name is the last path component without '@': "a/b.txt" becomes "b.txt" and
        // "@x.zip" becomes "x.zip". A name given after '=' is used as it is, folders included.
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        if (!name.empty() && name[0] == '@') name = name.substr(1);
      }
      const Bytes content = Source(source);
      std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                     archive_entry_free);
      archive_entry_set_pathname(entry.get(), name.c_str());
      archive_entry_set_filetype(entry.get(), AE_IFREG);
      archive_entry_set_perm(entry.get(), 0644);
      // The size must be known before the header is written, because formats such as tar store it
      // there.
      archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
      archive_entry_set_mtime(entry.get(), kEntryTime, 0);
      // Anything but ARCHIVE_OK counts as a failure, so a mere warning about the header also ends
      // the build.
      if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
          (!content.empty() && archive_write_data(a.get(), content.data(), content.size()) < 0)) {
        throw Failure{std::string("libarchive: ") + archive_error_string(a.get())};
      }
    }
    // Closing writes what the format puts at the end and flushes the filters, so `out` is complete
    // only after this.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
      throw Failure{std::string("libarchive: ") + archive_error_string(a.get())};
    }
    return out;
  }

  std::string root_;
  const std::vector<Signature>& signatures_;
  std::map<std::string, Bytes> staged_;
};

}  // namespace

bool BuildTree(const std::string& description, const std::string& root,
               const std::vector<Signature>& signatures, std::string* error) {
  Builder builder(root, signatures);
  std::istringstream in(description);
  std::string line;
  int number = 0;
  try {
    struct stat st;
    if (stat(root.c_str(), &st) != 0) {
      // Full turns "." into root + "/.", so MakeDirs creates the root and its missing parents at
      // the slashes, and the last mkdir finds the folder present.
      builder.Run({"dir", "."});
    }
    while (std::getline(in, line)) {
      ++number;
      std::vector<std::string> tokens;
      std::string why;
      if (!Tokenize(line, &tokens, &why)) throw Failure{why};
      // Tokens are never empty strings, so the first character can be read. A '#' further along
      // the line is an ordinary word and starts no comment.
      if (tokens.empty() || tokens[0][0] == '#') continue;
      builder.Run(tokens);
    }
  } catch (const Failure& failure) {
    *error = "line " + std::to_string(number) + ": " + failure.what;
    return false;
  } catch (const std::exception& e) {
    *error = "line " + std::to_string(number) + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace standin
