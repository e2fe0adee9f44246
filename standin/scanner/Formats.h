// Recognises the kind of an object from its first bytes.
#pragma once

#include <cstddef>

namespace standin {

struct Sniffed {
  bool archive = false;     // zip, tar, 7z, rar, ar, cpio, cab: opened as an archive
  bool compressed = false;  // gzip, bzip2, xz, zstd: a compressed stream
  bool mail = false;        // a mail message or a mailbox
  bool infectable = false;  // a format worth scanning under ScanFiles = ByFormat
};

// `head` holds the object's first bytes (512 or more when the object has
// that many; a tar header needs 262). `infectable` is only worked out when
// `format` is true (ScanFiles = ByFormat); it costs a search of the head.
Sniffed Sniff(const unsigned char* head, std::size_t size, bool format = true);

// The smallest head that Sniff needs to decide.
inline constexpr std::size_t kSniffBytes = 512;

}  // namespace standin
