#!/bin/sh
# Checks the built library as a deliverable: its soname and versioned file,
# that it needs nothing beyond the standard runtime, and that it exports its
# interface in the global namespace and nothing else.
# Usage: check_library.sh LIBRARY_FILE SONAME_FILE SANITIZED(ON|OFF) CXX
set -eu
lib=$1
soname_file=$2
sanitized=$3
cxx=$4
fail=0
problem() {
  echo "FAIL: $*" >&2
  fail=1
}

case $(basename "$lib") in
  libtidewell.so.0.*) ;;
  *) problem "the real file is not versioned: $lib" ;;
esac
[ -f "$lib" ] && [ ! -L "$lib" ] || problem "$lib is not a regular file"
[ -L "$soname_file" ] || problem "$soname_file is not a link"
[ "$(readlink "$soname_file")" = "$(basename "$lib")" ] || problem "$soname_file does not point at $lib"

soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libtidewell.so.0 ] || problem "soname is '$soname'"

readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r needed; do
  case $needed in
    libstdc++.so.* | libm.so.* | libgcc_s.so.* | libc.so.* | ld-linux*.so.*) ;;
    libasan.so.* | libubsan.so.*)
      [ "$sanitized" = ON ] || { echo "FAIL: sanitizer runtime $needed in a plain build" >&2; exit 1; } ;;
    *) echo "FAIL: needs $needed" >&2; exit 1 ;;
  esac
done || fail=1
readelf -d "$lib" | grep -E 'R(UN)?PATH' && problem "carries a run path"

# Every defined dynamic symbol must belong to the library's interface.
symbols=$(nm -D -C --defined-only "$lib" | sed 's/^[0-9a-f]* [A-Za-z] //')
own='(stbuf|dstbuf|stbufself|proc_buf|_Ostream)'
consts='(pusto|not_exist|err|_colon|_pipe|_eq|_ok|_no|_true|_false|_comma|_hex|main_LOG|_undef)'
stray=$(printf '%s\n' "$symbols" | grep -Ev \
  -e "^$own::" \
  -e "^(vtable|typeinfo|typeinfo name|VTT) for $own\$" \
  -e "^construction vtable for std::[a-z_:]+-in-$own\$" \
  -e "^(virtual|non-virtual) thunk to $own::" \
  -e "^read\(std::istream\*, char\*, long\)\$" \
  -e "^_cout\$" -e "^$consts\$" \
  -e '^(_init|_fini|__bss_start|_edata|_end)$' \
  -e '^__(asan|ubsan|sanitizer|lsan)_' -e '^__odr_asan[._]' || true)
[ -z "$stray" ] || problem "exports outside the interface:
$stray"

for want in \
  'stbuf::setbuf(char*, long)' 'stbuf::overflow(int)' 'stbuf::uflow()' \
  'stbuf::showmanyc() const' 'dstbuf::setbuf(char*, long, char*, long)' \
  'stbufself::stbufself(unsigned int)' 'stbufself::~stbufself()' \
  '_Ostream::_Ostream(std::basic_streambuf<char, std::char_traits<char> >*)' \
  '_Ostream::puts(char const*)' '_Ostream::~_Ostream()' \
  'proc_buf::proc_buf(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, int)' \
  'proc_buf::proc_buf(unsigned int)' \
  'proc_buf::open(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&, int)' \
  'proc_buf::sys_close()' 'proc_buf::underflow()' 'proc_buf::sync()' \
  'proc_buf::showmanyc() const' 'proc_buf::~proc_buf()' \
  'read(std::istream*, char*, long)' '_cout' \
  'vtable for stbuf' 'vtable for dstbuf' 'vtable for stbufself' 'vtable for proc_buf' \
  'vtable for _Ostream' 'typeinfo for stbuf' 'typeinfo for dstbuf' 'typeinfo for stbufself' \
  'typeinfo for proc_buf' 'typeinfo for _Ostream'; do
  printf '%s\n' "$symbols" | grep -qxF -- "$want" || problem "does not export $want"
done

# The constants keep exactly the sizes their texts need.
for pair in pusto:1 not_exist:8 err:7 _colon:4 _pipe:4 _eq:4 _ok:4 _no:4 _true:6 _false:7 \
  _comma:4 _hex:17 main_LOG:5 _undef:8; do
  name=${pair%%:*}
  want=${pair#*:}
  size=$(nm -D -S --defined-only "$lib" | awk -v n="$name" '$4 == n { print $2 }')
  [ -n "$size" ] && [ $((0x$size)) -eq "$want" ] || problem "$name has size '$size', not $want"
done

# No vtable grows beyond the standard stream buffer's by more than the new
# virtuals: one for stbuf (and the classes on it), two for dstbuf.
stdlib=$("$cxx" -print-file-name=libstdc++.so.6)
base=$(nm -D -C -S "$stdlib" | awk '/ vtable for std::basic_streambuf<char, std::char_traits<char> >(@@.*)?$/ { print $2; exit }')
if [ -n "$base" ]; then
  for pair in stbuf:1 stbufself:1 proc_buf:1 dstbuf:2; do
    name=${pair%%:*}
    extra=${pair#*:}
    size=$(nm -D -C -S --defined-only "$lib" | awk -v n="vtable for $name" \
      '{ s = $0; sub(/^[0-9a-f]+ [0-9a-f]+ [A-Za-z] /, "", s); if (s == n) print $2 }')
    [ -n "$size" ] && [ $((0x$size)) -eq $((0x$base + extra * $(getconf LONG_BIT) / 8)) ] ||
      problem "vtable for $name has size 0x$size (standard 0x$base + $extra slots expected)"
  done
else
  problem "cannot find the standard stream buffer's vtable in $stdlib"
fi

[ "$fail" -eq 0 ] && echo "library checks passed"
exit "$fail"
