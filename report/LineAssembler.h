// Cuts a byte stream into lines. Bytes after the last newline wait for the
// next call; nothing is converted, NUL bytes included.
#pragma once

#include <cstddef>
#include <cstring>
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
  // lines are still valid (when at least one byte came). A line that lies
  // whole in the bytes given is seen where it lies; only a line begun in an
  // earlier piece, and the unfinished end, are copied.
  template <class OnLine, class OnPieceEnd>
  void Write(const char* data, std::size_t length, OnLine&& onLine, OnPieceEnd&& onPieceEnd) {
    if (length == 0) return;
    const char* const end = data + length;
    const char* next = data;  // the first byte that no line has taken
    const char* newline = Find(data, end);
    const bool joined = newline && !pending_.empty();
    if (joined) {
      pending_.append(data, static_cast<std::size_t>(newline - data));
      onLine(std::string_view(pending_));
      next = newline + 1;
      newline = Find(next, end);
    }
    for (; newline; newline = Find(next, end)) {
      onLine(std::string_view(next, static_cast<std::size_t>(newline - next)));
      next = newline + 1;
    }
    onPieceEnd();
    if (joined) pending_.clear();
    pending_.append(next, static_cast<std::size_t>(end - next));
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
  static const char* Find(const char* from, const char* end) {
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
  }

  std::string pending_;
};
