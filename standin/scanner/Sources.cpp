/*
 * Puts read, libarchive's block reader and a buffer in memory behind one chunk protocol. Next
 * returns kData only with at least one byte, and leaves the outputs untouched for any other
 * status. The text in error_ is set just before kError is returned.
 */
#include "scanner/Sources.h"

#include <archive.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace standin {

Source::Status FdSource::Next(const unsigned char** data, std::size_t* size) {
  for (;;) {
    const ssize_t n = read(fd_, buffer_->data(), buffer_->size());
    if (n > 0) {
      *data = buffer_->data();
      *size = static_cast<std::size_t>(n);
      return kData;
    }
    if (n == 0) return kEnd;
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    return kError;
  }
}

Source::Status MemberSource::Next(const unsigned char** data, std::size_t* size) {
  for (;;) {
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(archive_, &block, &length, &offset);
    if (r == ARCHIVE_EOF) return kEnd;
    // libarchive's codes fall as they get worse: a warning still delivers its block, while
    // ARCHIVE_FAILED and ARCHIVE_FATAL end here.
    if (r < ARCHIVE_WARN) {
      const char* text = archive_error_string(archive_);
      error_ = text != nullptr ? text : "archive error";
      return kError;
    }
    if (length == 0) continue;
    total_ += static_cast<long long>(length);
    // The block that crosses the limit is withheld: with a limit of 100 and blocks of 60, the
    // second call gives kTooBig.
    if (limit_ > 0 && total_ > limit_) return kTooBig;
    *data = static_cast<const unsigned char*>(block);
    *size = length;
    return kData;
  }
}

Source::Status MemorySource::Next(const unsigned char** data, std::size_t* size) {
  if (given_ || bytes_.empty()) return kEnd;
  given_ = true;
  *data = bytes_.data();
  *size = bytes_.size();
  return kData;
}

}  // namespace standin
