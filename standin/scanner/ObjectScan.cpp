// Scanning one object: its head decides whether it is an archive, a mail
// or plain data; archives are read through libarchive straight from the
// object's source, so nested archives are unpacked as streams, never into
// memory or temporary files.
#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/Phrases.h"
#include "scanner/Formats.h"
#include "scanner/Mail.h"
#include "scanner/Scanner.h"

namespace standin {
namespace {

// A mail is read whole; beyond this it is scanned as plain data.
constexpr long long kMaxMailBytes = 64LL * 1024 * 1024;

// What libarchive reads: first the head that was already taken from the
// source, then the rest of the source. Until the first header has been
// read every byte is also fed to the plain matcher, so that an object that
// only looked like an archive can still be scanned as plain data.
struct Feed {
  Source* source;
  const unsigned char* head;
  std::size_t headSize;
  bool headGiven = false;
  Matcher* tee;
  bool teeing = true;
  Source::Status failure = Source::kData;
  std::string error;
  const volatile std::sig_atomic_t* stop;
  bool aborted = false;
  int fd = -1;          // seekable descriptor of the source, or -1
  bool seeked = false;  // the tee no longer holds the object in order
};

la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset, int whence) {
  Feed& f = *static_cast<Feed*>(data);
  if (f.fd < 0) return ARCHIVE_FATAL;
  // The descriptor's position is always what the read callback has handed
  // out, the head included, so libarchive's offsets apply to it directly.
  const off_t at = lseek(f.fd, static_cast<off_t>(offset), whence);
  if (at < 0) return ARCHIVE_FATAL;
  f.headGiven = true;
  f.seeked = true;
  f.teeing = false;
  return static_cast<la_int64_t>(at);
}

la_ssize_t ReadCallback(struct archive* a, void* data, const void** buffer) {
  Feed& f = *static_cast<Feed*>(data);
  if (*f.stop) {
    f.aborted = true;
    archive_set_error(a, EINTR, "stopped");
    return -1;
  }
  if (!f.headGiven) {
    f.headGiven = true;
    if (f.headSize > 0) {
      if (f.teeing) f.tee->Feed(f.head, f.headSize);
      *buffer = f.head;
      return static_cast<la_ssize_t>(f.headSize);
    }
  }
  const unsigned char* chunk = nullptr;
  std::size_t size = 0;
  switch (f.source->Next(&chunk, &size)) {
    case Source::kData:
      if (f.teeing) f.tee->Feed(chunk, size);
      *buffer = chunk;
      return static_cast<la_ssize_t>(size);
    case Source::kEnd:
      return 0;
    case Source::kError:
      f.failure = Source::kError;
      f.error = f.source->Error();
      archive_set_error(a, EIO, "%s", f.error.c_str());
      return -1;
    case Source::kTooBig:
      f.failure = Source::kTooBig;
      archive_set_error(a, EFBIG, "too big");
      return -1;
  }
  return -1;
}

const char* FilterSuffix(int filter) {
  switch (filter) {
    case ARCHIVE_FILTER_GZIP:
      return "GZ";
    case ARCHIVE_FILTER_BZIP2:
      return "BZ2";
    case ARCHIVE_FILTER_XZ:
      return "XZ";
    case ARCHIVE_FILTER_ZSTD:
      return "ZST";
    case ARCHIVE_FILTER_LZMA:
      return "LZMA";
    case ARCHIVE_FILTER_COMPRESS:
      return "Z";
    default:
      return nullptr;
  }
}

const char* StreamName(int filter) {
  switch (filter) {
    case ARCHIVE_FILTER_GZIP:
      return "GZIP";
    case ARCHIVE_FILTER_BZIP2:
      return "BZIP2";
    case ARCHIVE_FILTER_XZ:
      return "XZ";
    case ARCHIVE_FILTER_ZSTD:
      return "ZSTD";
    default:
      return "STREAM";
  }
}

// The name in the " - archive NAME" verdict, and the action class.
std::string FormatName(struct archive* a, ContainerClass* kind) {
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  const int filter = archive_filter_code(a, 0);
  *kind = ContainerClass::Archive;
  switch (format) {
    case ARCHIVE_FORMAT_ZIP:
      return "ZIP";
    case ARCHIVE_FORMAT_TAR: {
      const char* suffix = FilterSuffix(filter);
      return suffix != nullptr ? std::string("TAR.") + suffix : std::string("TAR");
    }
    case ARCHIVE_FORMAT_7ZIP:
      return "7Z";
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
      return "RAR";
    case ARCHIVE_FORMAT_CAB:
      return "CAB";
    case ARCHIVE_FORMAT_LHA:
      return "LHA";
    case ARCHIVE_FORMAT_XAR:
      return "XAR";
    case ARCHIVE_FORMAT_AR:
      *kind = ContainerClass::Container;
      return "AR";
    case ARCHIVE_FORMAT_CPIO:
      *kind = ContainerClass::Container;
      return filter == ARCHIVE_FILTER_RPM ? "RPM" : "CPIO";
    case ARCHIVE_FORMAT_ISO9660:
      *kind = ContainerClass::Container;
      return "ISO9660";
    case ARCHIVE_FORMAT_RAW:
    case ARCHIVE_FORMAT_EMPTY:
      *kind = ContainerClass::Container;
      return StreamName(filter);
    default: {
      std::string name = archive_format_name(a) != nullptr ? archive_format_name(a) : "DATA";
      name = name.substr(0, name.find(' '));
      for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      return name;
    }
  }
}

// The member name of a single compressed stream: the container's own name
// without its compression suffix ("notes.txt.gz" holds "notes.txt").
std::string StreamMemberName(std::string_view container) {
  const std::size_t slash = container.rfind('/');
  std::string base(container.substr(slash == std::string_view::npos ? 0 : slash + 1));
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext == "gz" || ext == "bz2" || ext == "xz" || ext == "zst" || ext == "z") {
      return base.substr(0, dot);
    }
    if (ext == "tgz") return base.substr(0, dot) + ".tar";
  }
  return "data";
}

// A member name as the report shows it under its container: no leading
// "./" or "/", so the path reads container/member.
std::string CleanMemberName(const char* name) {
  std::string clean = name != nullptr ? name : "";
  std::size_t start = 0;
  while (start < clean.size()) {
    if (clean[start] == '/') {
      ++start;
    } else if (clean.compare(start, 2, "./") == 0) {
      start += 2;
    } else {
      break;
    }
  }
  clean.erase(0, start);
  return clean.empty() ? std::string("?") : clean;
}

}  // namespace

Matcher& Scanner::MatcherAt(int depth) {
  const std::size_t index = static_cast<std::size_t>(depth);
  if (matchers_.size() <= index) matchers_.resize(index + 1);
  if (!matchers_[index]) matchers_[index] = std::make_unique<Matcher>(signatures_, use_);
  return *matchers_[index];
}

void Scanner::Aborted(int depth, std::string_view path, ObjectResult* result) {
  result->aborted = true;
  report_.Verdict(depth, path, kAborted);
}

Source::Status Scanner::ReadHead(Source& source, int depth, const unsigned char** data,
                                 std::size_t* size) {
  *size = 0;
  const Source::Status first = source.Next(data, size);
  if (first != Source::kData || *size >= kSniffBytes) return first;
  // A short first chunk (an archive member's first block can be): gather
  // enough to recognise the format.
  const std::size_t index = static_cast<std::size_t>(depth);
  if (heads_.size() <= index) heads_.resize(index + 1);
  std::vector<unsigned char>& head = heads_[index];
  head.assign(*data, *data + *size);
  while (head.size() < kSniffBytes) {
    const unsigned char* more = nullptr;
    std::size_t n = 0;
    const Source::Status status = source.Next(&more, &n);
    if (status == Source::kEnd) break;
    if (status != Source::kData) return status;
    head.insert(head.end(), more, more + n);
  }
  *data = head.data();
  *size = head.size();
  return Source::kData;
}

ObjectResult Scanner::ScanStream(Source& source, std::string_view path, int depth) {
  ObjectResult result;
  if (Stopped()) {
    Aborted(depth, path, &result);
    return result;
  }
  const unsigned char* head = nullptr;
  std::size_t size = 0;
  const Source::Status status = ReadHead(source, depth, &head, &size);
  if (status == Source::kError) {
    ++stats_.errors;
    result.error = true;
    report_.Verdict(depth, path, kReadError);
    return result;
  }
  if (status == Source::kTooBig) {
    report_.Verdict(depth, path, kTooBigToExtract);
    return result;
  }
  const Sniffed kind = Sniff(head, size, options_.selection == FileSelection::ByFormat);
  if (options_.selection == FileSelection::ByFormat && !kind.infectable) {
    result.filtered = true;
    return result;
  }
  ++stats_.objects;
  Matcher& matcher = MatcherAt(depth);
  matcher.Reset();
  if (options_.checkArchives && (kind.archive || kind.compressed)) {
    if (depth + 1 > options_.maxArchiveLevel) {
      report_.Verdict(depth, path, kNestingLimit);
      return result;
    }
    switch (ScanArchive(source, head, size, kind.compressed, path, depth, matcher, &result)) {
      case ArchiveOutcome::kHandled:
        return result;
      case ArchiveOutcome::kNotArchive:
        FinishPlain(source, path, depth, matcher, &result, kOk);
        return result;
      case ArchiveOutcome::kDamaged:
        // What the bytes carry is still worth saying; a damaged archive
        // that carries nothing visible is no clean file.
        FinishPlain(source, path, depth, matcher, &result, kDecompressionError);
        if (!result.aborted && result.found.empty()) {
          ++stats_.errors;
          result.error = true;
        }
        return result;
    }
  }
  if (options_.checkMail && kind.mail) {
    if (depth + 1 > options_.maxArchiveLevel) {
      report_.Verdict(depth, path, kNestingLimit);
      return result;
    }
    if (ScanMail(source, head, size, path, depth, matcher, &result)) return result;
    FinishPlain(source, path, depth, matcher, &result, kOk);
    return result;
  }
  matcher.Feed(head, size);
  FinishPlain(source, path, depth, matcher, &result, kOk);
  return result;
}

void Scanner::FinishPlain(Source& source, std::string_view path, int depth, Matcher& matcher,
                          ObjectResult* result, const char* cleanVerdict) {
  for (;;) {
    if (Stopped()) {
      Aborted(depth, path, result);
      return;
    }
    const unsigned char* chunk = nullptr;
    std::size_t size = 0;
    const Source::Status status = source.Next(&chunk, &size);
    if (status == Source::kEnd) break;
    if (status == Source::kError) {
      ++stats_.errors;
      result->error = true;
      report_.Verdict(depth, path, kReadError);
      return;
    }
    if (status == Source::kTooBig) {
      report_.Verdict(depth, path, kTooBigToExtract);
      return;
    }
    matcher.Feed(chunk, size);
    report_.Idle();
  }
  matcher.Finish();
  result->found = matcher.Found();
  if (result->found.empty()) {
    report_.Verdict(depth, path, cleanVerdict);
    return;
  }
  for (std::size_t index : result->found) {
    const Signature& sig = signatures_[index];
    report_.Detection(depth, path, CategoryPhrase(sig.category), sig.name);
  }
}

Scanner::ArchiveOutcome Scanner::ScanArchive(Source& source, const unsigned char* head,
                                             std::size_t size, bool raw, std::string_view path,
                                             int depth, Matcher& matcher, ObjectResult* result) {
  struct archive* a = archive_read_new();
  if (a == nullptr) {
    matcher.Feed(head, size);
    return ArchiveOutcome::kNotArchive;
  }
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  // Only a compressed stream may be taken as one unnamed member; anything
  // else that no format reads is plain data.
  if (raw) archive_read_support_format_raw(a);
  Feed feed{&source, head, size, false, &matcher, true, Source::kData, {}, stop_, false};
  feed.fd = source.SeekableFd();
  archive_read_set_read_callback(a, ReadCallback);
  if (feed.fd >= 0) archive_read_set_seek_callback(a, SeekCallback);
  archive_read_set_callback_data(a, &feed);
  int rc = archive_read_open1(a);
  struct archive_entry* entry = nullptr;
  if (rc == ARCHIVE_OK) rc = archive_read_next_header(a, &entry);

  auto finish = [&](ArchiveOutcome outcome) {
    archive_read_free(a);
    return outcome;
  };
  // Not an archive after all: the matcher must have seen the object from
  // its start, in order.
  auto plain = [&](ArchiveOutcome outcome) {
    if (!feed.headGiven) matcher.Feed(head, size);
    if (feed.seeked) {
      matcher.Reset();
      if (lseek(feed.fd, 0, SEEK_SET) != 0) {
        ++stats_.errors;
        result->error = true;
        report_.Verdict(depth, path, kReadError);
        return finish(ArchiveOutcome::kHandled);
      }
    }
    return finish(outcome);
  };
  if (feed.aborted) {
    Aborted(depth, path, result);
    return finish(ArchiveOutcome::kHandled);
  }
  if (feed.failure == Source::kError) {
    ++stats_.errors;
    result->error = true;
    report_.Verdict(depth, path, kReadError);
    return finish(ArchiveOutcome::kHandled);
  }
  if (feed.failure == Source::kTooBig) {
    report_.Verdict(depth, path, kTooBigToExtract);
    return finish(ArchiveOutcome::kHandled);
  }
  if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN && rc != ARCHIVE_EOF) {
    // A format that no reader recognises is plain data after all; anything
    // else (a truncated or damaged stream) is an archive we cannot read.
    return plain(archive_errno(a) == EILSEQ ? ArchiveOutcome::kNotArchive
                                            : ArchiveOutcome::kDamaged);
  }

  // Raw means "one compressed stream"; without a decompressing filter it
  // would be the object itself again, member of itself.
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  if ((format == ARCHIVE_FORMAT_RAW || format == ARCHIVE_FORMAT_EMPTY) &&
      archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
    return plain(ArchiveOutcome::kNotArchive);
  }
  feed.teeing = false;
  ContainerClass kind = ContainerClass::Archive;
  const std::string name = FormatName(a, &kind);
  result->container = kind;
  report_.Verdict(depth, path, kArchive, " " + name);
  const bool single = format == ARCHIVE_FORMAT_RAW;
  while (rc == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    if (Stopped()) {
      Aborted(depth, path, result);
      return finish(ArchiveOutcome::kHandled);
    }
    if (archive_entry_filetype(entry) == AE_IFREG) {
      const std::string member =
          std::string(path) + "/" +
          (single ? StreamMemberName(path) : CleanMemberName(archive_entry_pathname(entry)));
      if (!options_.TypeSelected(member.c_str())) {
        // not taken under ByType
      } else if (archive_entry_is_encrypted(entry)) {
        report_.Verdict(depth + 1, member, kCannotOpen, "the member is encrypted");
      } else if (options_.maxExtractBytes > 0 && archive_entry_size_is_set(entry) &&
                 archive_entry_size(entry) > options_.maxExtractBytes) {
        report_.Verdict(depth + 1, member, kTooBigToExtract);
      } else {
        MemberSource member_source(a, options_.maxExtractBytes);
        ScanMember(member_source, member, depth + 1, result);
        if (result->aborted) return finish(ArchiveOutcome::kHandled);
      }
    }
    rc = archive_read_next_header(a, &entry);
  }
  if (feed.aborted) {
    Aborted(depth, path, result);
  } else if (rc != ARCHIVE_EOF) {
    ++stats_.errors;
    result->error = true;
    report_.Verdict(depth, path, feed.failure == Source::kError ? kReadError : kDecompressionError);
  }
  return finish(ArchiveOutcome::kHandled);
}

void Scanner::ScanMember(Source& source, const std::string& memberPath, int depth,
                         ObjectResult* parent) {
  const ObjectResult member = ScanStream(source, memberPath, depth);
  if (!member.found.empty()) ++parent->memberDetections;
  parent->memberDetections += member.memberDetections;
  if (member.aborted) parent->aborted = true;
  if (member.error) parent->error = true;
}

bool Scanner::ScanMail(Source& source, const unsigned char* head, std::size_t size,
                       std::string_view path, int depth, Matcher& matcher, ObjectResult* result) {
  const long long cap = options_.maxExtractBytes > 0
                            ? std::min(options_.maxExtractBytes, kMaxMailBytes)
                            : kMaxMailBytes;
  std::string text(reinterpret_cast<const char*>(head), size);
  for (;;) {
    if (Stopped()) {
      Aborted(depth, path, result);
      return true;
    }
    if (static_cast<long long>(text.size()) > cap) {
      // Too big to split: the bytes read so far go to the plain matcher,
      // and the caller reads on.
      matcher.Feed(text.data(), text.size());
      return false;
    }
    const unsigned char* chunk = nullptr;
    std::size_t n = 0;
    const Source::Status status = source.Next(&chunk, &n);
    if (status == Source::kEnd) break;
    if (status != Source::kData) {
      if (status == Source::kError) {
        ++stats_.errors;
        result->error = true;
        report_.Verdict(depth, path, kReadError);
      } else {
        report_.Verdict(depth, path, kTooBigToExtract);
      }
      return true;
    }
    text.append(reinterpret_cast<const char*>(chunk), n);
  }
  result->container = ContainerClass::Mail;
  report_.Verdict(depth, path, kArchive, " MAIL");
  for (MailPart& part : SplitMail(text)) {
    const std::string member = std::string(path) + "/" + part.name;
    if (!options_.TypeSelected(member.c_str())) continue;
    MemorySource memory(std::move(part.data));
    ScanMember(memory, member, depth + 1, result);
    if (result->aborted) break;
  }
  return true;
}

}  // namespace standin
