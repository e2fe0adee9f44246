// The bytes of one object, chunk by chunk: a file, an archive member, or
// a part of a mail held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct archive;

namespace standin {

class Source {
 public:
  enum Status { kData, kEnd, kError, kTooBig };
  virtual ~Source() = default;
  // The next chunk; valid until the next call.
  virtual Status Next(const unsigned char** data, std::size_t* size) = 0;
  // The system's text for kError.
  const std::string& Error() const { return error_; }
  // A descriptor the object can be read from at any offset, or -1; an
  // archive format that keeps its directory at the end (7z) needs one.
  virtual int SeekableFd() const { return -1; }

 protected:
  std::string error_;
};

// Reads a file descriptor into a caller-owned buffer (one per scanner, so
// a tree of small files costs no allocation per file).
class FdSource : public Source {
 public:
  FdSource(int fd, std::vector<unsigned char>* buffer) : fd_(fd), buffer_(buffer) {}
  Status Next(const unsigned char** data, std::size_t* size) override;
  int SeekableFd() const override { return fd_; }

 private:
  int fd_;
  std::vector<unsigned char>* buffer_;
};

// The data of the archive entry whose header was read last. More than
// `limit` bytes (0: no limit) end the member with kTooBig.
class MemberSource : public Source {
 public:
  MemberSource(archive* a, long long limit) : archive_(a), limit_(limit) {}
  Status Next(const unsigned char** data, std::size_t* size) override;

 private:
  archive* archive_;
  long long limit_;
  long long total_ = 0;
};

class MemorySource : public Source {
 public:
  explicit MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  Status Next(const unsigned char** data, std::size_t* size) override;

 private:
  std::vector<unsigned char> bytes_;
  bool given_ = false;
};

}  // namespace standin
