#!/bin/sh
# Installs the library's components into a scratch location, once with
# --prefix and once with DESTDIR, then builds a consumer with the system
# compiler from nothing but `pkg-config --cflags --libs libtidewell` and runs
# it against the installed copy.
# Usage: install_consumer.sh CMAKE BUILD_DIR PREFIX LIBDIR INCLUDEDIR CONSUMER_SOURCE [CXXFLAGS...]
set -eu
cmake=$1
build=$2
configured_prefix=$3
libdir=$4
includedir=$5
source=$6
shift 6

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewell-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

check_tree() {
  root=$1
  lib="$root/$libdir"
  real=$(ls "$lib"/libtidewell.so.0.* 2>/dev/null | head -n 1)
  [ -n "$real" ] && [ -f "$real" ] && [ ! -L "$real" ] || fail "no versioned library in $lib"
  [ -L "$lib/libtidewell.so.0" ] || fail "no soname link in $lib"
  [ "$(readlink "$lib/libtidewell.so.0")" = "$(basename "$real")" ] || fail "soname link points elsewhere"
  [ -L "$lib/libtidewell.so" ] || fail "no development link in $lib"
  for h in stbuf.h _stream.h _procbuf.h str.h; do
    [ -f "$root/$includedir/tidewell/$h" ] || fail "header $h not installed"
  done
  [ -f "$lib/pkgconfig/libtidewell.pc" ] || fail "libtidewell.pc not installed"
}

build_and_run() {
  root=$1
  name=$2
  shift 2
  PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
  export PKG_CONFIG_PATH
  [ "$(pkg-config --modversion libtidewell)" = 0.1.0 ] || fail "$name: wrong or missing version"
  flags=$(pkg-config --cflags --libs libtidewell) || fail "$name: pkg-config failed"
  # shellcheck disable=SC2086
  c++ -std=c++17 "$@" -o "$scratch/consumer-$name" "$source" $flags || fail "$name: consumer did not build"
  out=$(LD_LIBRARY_PATH="$root/$libdir" "$scratch/consumer-$name") || fail "$name: consumer failed"
  [ "$out" = "consumer : refused ; (undef)" ] || fail "$name: consumer printed '$out'"
  loaded=$(LD_LIBRARY_PATH="$root/$libdir" ldd "$scratch/consumer-$name" | awk '/libtidewell/ { print $3 }')
  case $loaded in
    "$root/$libdir/"*) ;;
    *) fail "$name: consumer loads '$loaded', not the installed copy" ;;
  esac
  echo "$name: consumer built and ran against $root"
}

install_components() {
  for component in libtidewell libtidewell-dev; do
    "$@" --component "$component" >/dev/null || fail "installing $component failed"
  done
}

# 1. A different prefix at install time.
install_components "$cmake" --install "$build" --prefix "$scratch/prefix"
check_tree "$scratch/prefix"
build_and_run "$scratch/prefix" prefix "$@"

# 2. The configured prefix, staged under DESTDIR.
case $libdir in /*) echo "absolute library directory: DESTDIR run skipped"; exit 0 ;; esac
DESTDIR="$scratch/stage"
export DESTDIR
install_components "$cmake" --install "$build"
unset DESTDIR
check_tree "$scratch/stage$configured_prefix"
build_and_run "$scratch/stage$configured_prefix" destdir "$@"
