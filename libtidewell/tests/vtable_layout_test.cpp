// The virtual layout is part of the library's binary interface: consumers
// built against these headers call through fixed vtable slots. Under the
// Itanium C++ ABI a pointer to a virtual member holds 1 + the slot's byte
// offset, which lets the slots be read back here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <streambuf>

#include "_procbuf.h"
#include "stbuf.h"

namespace {

#if defined(__GXX_ABI_VERSION) && !defined(_MSC_VER)

template <class F>
long slot(F f) {
  struct Rep {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(F) == sizeof(Rep));
  std::memcpy(&rep, &f, sizeof rep);
  if ((rep.ptr & 1) == 0) return -1;
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

// Reads the standard slots through a class allowed to name them.
struct Std : std::streambuf {
  static long setbuf_slot() { return slot(&Std::setbuf); }
  static long sync_slot() { return slot(&Std::sync); }
  static long showmanyc_slot() { return slot(&Std::showmanyc); }
  static long underflow_slot() { return slot(&Std::underflow); }
  static long uflow_slot() { return slot(&Std::uflow); }
  static long overflow_slot() { return slot(&Std::overflow); }
};

TEST(VtableLayout, StbufOverridesInPlaceAndAddsConstShowmanycLast) {
  EXPECT_EQ(slot(&stbuf::setbuf), Std::setbuf_slot());
  EXPECT_EQ(slot(&stbuf::uflow), Std::uflow_slot());
  EXPECT_EQ(slot(&stbuf::overflow), Std::overflow_slot());
  const long own = slot(static_cast<int (stbuf::*)() const>(&stbuf::showmanyc));
  EXPECT_EQ(own, Std::overflow_slot() + 1) << "showmanyc() const follows every standard virtual";
  EXPECT_NE(own, Std::showmanyc_slot());
}

TEST(VtableLayout, DstbufAddsItsFourArgumentSetbufAfterStbufs) {
  using Four = std::streambuf* (dstbuf::*)(char*, std::streamsize, char*, std::streamsize);
  EXPECT_EQ(slot(static_cast<Four>(&dstbuf::setbuf)), Std::overflow_slot() + 2);
  using Two = std::streambuf* (stbuf::*)(char*, std::streamsize);
  EXPECT_EQ(slot(static_cast<Two>(&dstbuf::setbuf)), Std::setbuf_slot());
}

TEST(VtableLayout, ProcBufOverridesWithoutNewSlots) {
  EXPECT_EQ(slot(&proc_buf::sync), Std::sync_slot());
  EXPECT_EQ(slot(&proc_buf::underflow), Std::underflow_slot());
  EXPECT_EQ(slot(static_cast<int (proc_buf::*)() const>(&proc_buf::showmanyc)),
            Std::overflow_slot() + 1);
  // Inherited from stbuf, not overridden again.
  EXPECT_EQ(slot(&proc_buf::overflow), Std::overflow_slot());
  EXPECT_EQ(slot(&proc_buf::setbuf), Std::setbuf_slot());
}

// The const showmanyc() is reached through a const view; in_avail() keeps
// to the standard non-const one.
TEST(VtableLayout, InAvailDoesNotCallTheConstShowmanyc) {
  struct Loud : stbuf {
    using stbuf::stbuf;
    int showmanyc() const override { return 42; }
  };
  char mem[4];
  Loud sb(mem, 4);
  const stbuf& view = sb;
  EXPECT_EQ(view.showmanyc(), 42);
  EXPECT_EQ(sb.in_avail(), 0);
}

#else

TEST(VtableLayout, NeedsTheItaniumAbi) {
  GTEST_SKIP() << "slot numbers are read the Itanium way";
}

#endif

}  // namespace
