// Finds signatures in a byte stream that arrives in chunks of any size.
//
// The chunks are copied into a window that keeps the last (longest
// pattern - 1) bytes of the previous chunk, so that a pattern crossing a
// chunk boundary is found as well. A 64 Kbit table of the patterns' first
// two bytes filters the positions; only a hit compares whole patterns.
// Nothing is allocated per object: Reset() only bumps a stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Signatures.h"

namespace standin {

class Matcher {
 public:
  // `signatures` must outlive the matcher; signatures for which `use`
  // returns false are not searched for.
  explicit Matcher(const std::vector<Signature>& signatures,
                   const std::vector<bool>& use = std::vector<bool>());

  // Starts a new object.
  void Reset();
  void Feed(const void* data, std::size_t size);
  // Examines the positions still held back; call once at the object's end.
  void Finish();

  // Indexes of the signatures found in this object, in the order of their
  // first occurrence, each once.
  const std::vector<std::size_t>& Found() const { return found_; }

 private:
  void Examine(std::size_t limit, bool checkFit);

  const std::vector<Signature>& signatures_;
  std::vector<std::uint64_t> headBits_;           // 65536 bits
  std::vector<std::vector<std::size_t>> bucket_;  // by the first two bytes
  std::vector<std::uint32_t> stamp_;
  std::uint32_t object_ = 1;
  std::vector<std::size_t> found_;
  std::size_t keep_ = 0;  // longest pattern - 1
  std::vector<unsigned char> window_;
  std::size_t length_ = 0;
};

// Removes every occurrence of each pattern, repeating until none is left
// (a removal can join the bytes around it into a new occurrence).
void RemovePatterns(std::vector<unsigned char>* data, const std::vector<const Signature*>& sigs);

}  // namespace standin
