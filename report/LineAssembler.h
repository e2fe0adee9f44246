// Cuts a byte stream into lines. Bytes after the last newline wait for the
// next call; nothing is converted, NUL bytes included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class LineAssembler {
 public:
  LineAssembler() { pending_.reserve(4096); }

  // Appends the bytes and calls `onLine` with every line they complete, in
  // order; the view is valid only during the call.
  template <class OnLine>
  void Write(const char* data, std::size_t length, OnLine&& onLine) {
    Write(data, length, onLine, [] {});
  }

  // The same, and then `onPieceEnd` once, while the views of this piece's
  // lines are still valid (when at least one byte came).
  template <class OnLine, class OnPieceEnd>
  void Write(const char* data, std::size_t length, OnLine&& onLine, OnPieceEnd&& onPieceEnd) {
    if (length == 0) return;
    std::size_t from = pending_.size();  // no newline lies before this
    pending_.append(data, length);
    std::size_t start = 0;
    for (std::size_t n = pending_.find('\n', from); n != std::string::npos;
         n = pending_.find('\n', start)) {
      onLine(std::string_view(pending_.data() + start, n - start));
      start = n + 1;
    }
    onPieceEnd();
    if (start) pending_.erase(0, start);
  }

  // Hands over the unfinished last line, if any, and forgets it.
  bool TakeUnfinished(std::string& line) {
    if (pending_.empty()) return false;
    line.swap(pending_);
    pending_.clear();
    return true;
  }

  const std::string& Pending() const { return pending_; }

 private:
  std::string pending_;
};
