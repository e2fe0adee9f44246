// Walks the targets, scans each object and acts on what it finds.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Matcher.h"
#include "engine/Signatures.h"
#include "scanner/ReportWriter.h"
#include "scanner/ScanOptions.h"
#include "scanner/Sources.h"

namespace standin {

struct ScanStats {
  long objects = 0;   // objects whose content was looked at, members included
  long detected = 0;  // top-level objects with at least one detection
  long cured = 0;
  long deleted = 0;
  long errors = 0;
};

// What scanning one object found.
struct ObjectResult {
  bool filtered = false;  // not scanned: ScanFiles = ByFormat did not take it
  bool error = false;
  bool aborted = false;
  ContainerClass container = ContainerClass::None;  // it was opened as a container
  long memberDetections = 0;                        // members (any depth) with a detection
  std::vector<std::size_t> found;                   // a plain object's signatures
};

class Scanner {
 public:
  Scanner(const ScanOptions& options, const std::vector<Signature>& signatures,
          ReportWriter& report, bool cureRun, const volatile std::sig_atomic_t* stop);
  ~Scanner();

  // One line of the list file.
  void ScanTarget(const std::string& target);
  const ScanStats& Stats() const { return stats_; }
  // Stop was asked for, or nobody reads the report any more.
  bool Stopped() const { return *stop_ != 0 || report_.Failed(); }

  // Scans the bytes of one object; writes its lines (and its members').
  // Public for the tests of the object scanner.
  ObjectResult ScanStream(Source& source, std::string_view path, int depth);

 private:
  struct DirEntry {
    std::uint32_t offset;
    std::uint8_t type;
  };
  struct DirLevel {
    std::vector<char> names;
    std::vector<DirEntry> entries;
  };

  // The walk. abs_ holds the absolute path of the current object; its
  // reported form starts at reportOffset_.
  std::string_view ReportPath() const { return std::string_view(abs_).substr(reportOffset_); }
  bool Excluded(bool prefixToo) const;
  void ScanDirectory(int fd, std::size_t level);
  bool ReadDirectory(int fd, DirLevel* level);
  void ScanEntry(int dirfd, const char* name, unsigned char type, std::size_t level);
  void ScanRegular(int dirfd, const char* name, bool follow);
  bool NoteDirectory(int fd);  // false when it was scanned before

  // Objects.
  Source::Status ReadHead(Source& source, int depth, const unsigned char** data, std::size_t* size);
  // Reads the rest of a plain object through the matcher and writes its
  // verdict; a clean object gets `cleanVerdict`.
  void FinishPlain(Source& source, std::string_view path, int depth, Matcher& matcher,
                   ObjectResult* result, const char* cleanVerdict);
  enum class ArchiveOutcome {
    kHandled,     // read as an archive (or failed in a way already reported)
    kNotArchive,  // no reader took it: plain data
    kDamaged,     // it is one, but it cannot be read
  };
  // Unless kHandled, the matcher has seen every byte read so far (the head
  // included) and the caller reads the rest of the source as plain data.
  ArchiveOutcome ScanArchive(Source& source, const unsigned char* head, std::size_t size, bool raw,
                             std::string_view path, int depth, Matcher& matcher,
                             ObjectResult* result);
  bool ScanMail(Source& source, const unsigned char* head, std::size_t size, std::string_view path,
                int depth, Matcher& matcher, ObjectResult* result);
  void ScanMember(Source& source, const std::string& memberPath, int depth, ObjectResult* parent);
  Matcher& MatcherAt(int depth);
  void Aborted(int depth, std::string_view path, ObjectResult* result);

  // Actions on a top-level object.
  void Conclude(const ObjectResult& result);
  void DeleteObject(const std::string& real);
  std::string RealPathOfCurrent() const;

  const ScanOptions& options_;
  const std::vector<Signature>& signatures_;
  std::vector<bool> use_;
  ReportWriter& report_;
  bool cureRun_;
  const volatile std::sig_atomic_t* stop_;
  ScanStats stats_;

  std::string abs_;
  std::size_t reportOffset_ = 0;
  std::vector<DirLevel> levels_;
  std::vector<char> dents_;
  std::vector<unsigned char> readBuffer_;
  std::vector<std::vector<unsigned char>> heads_;
  std::vector<std::unique_ptr<Matcher>> matchers_;
  std::set<std::pair<dev_t, ino_t>> scannedDirs_;
};

}  // namespace standin
