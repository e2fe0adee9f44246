#!/bin/bash
# Builds the three Debian packages with CPack, unpacks them into a throw-away
# root and checks their files, their dependencies, the desktop entry, the
# AppStream description and lintian's verdict. Writes only below --work.
set -u

build= work= cpack= prog_pkg= lib_pkg= dev_pkg= glade= icons= langs= engine_pkg=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2 ;;
    --work) work=$2 ;;
    --cpack) cpack=$2 ;;
    --program-pkg) prog_pkg=$2 ;;
    --lib-pkg) lib_pkg=$2 ;;
    --dev-pkg) dev_pkg=$2 ;;
    --glade) glade=$2 ;;
    --icons) icons=$2 ;;
    --langs) langs=$2 ;;
    --engine-pkg) engine_pkg=$2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

case "$work" in
  "$build"/*) ;;
  *) echo "work folder $work is not inside the build tree $build" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work/out" "$work/root"

# CPack stages each package with DESTDIR under its own folder of $work/out.
if ! (cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
fi

deb_of() {
  local f
  for f in "$work"/out/"$1"_*.deb; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}
prog_deb=$(deb_of "$prog_pkg") || { echo "no package $prog_pkg" >&2; ls "$work/out" >&2; exit 1; }
lib_deb=$(deb_of "$lib_pkg") || { echo "no package $lib_pkg" >&2; exit 1; }
dev_deb=$(deb_of "$dev_pkg") || { echo "no package $dev_pkg" >&2; exit 1; }

# --- the program's package, unpacked as dpkg would ------------------------
root="$work/root"
dpkg-deb -x "$prog_deb" "$root" || fail "dpkg-deb -x $prog_deb"
dpkg-deb -c "$prog_deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/program.list"

# Every file lies below /usr; nothing of a private root or /usr/local.
if grep -v '^/usr/' "$work/program.list" | grep -v '^/$' | grep -q .; then
  fail "files outside /usr: $(grep -v '^/usr/' "$work/program.list" | grep -v '^/$' | tr '\n' ' ')"
fi
grep -q '^/usr/local/' "$work/program.list" && fail "files under /usr/local"

expect=(
  /usr/bin/VantorGUI_Unix
  /usr/share/applications/VantorGUI_Unix.desktop
  /usr/share/metainfo/VantorGUI_Unix.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/vantorgui.svg
  "/usr/share/doc/$prog_pkg/copyright"
  "/usr/share/doc/$prog_pkg/changelog.gz"
)
for g in $glade $icons; do expect+=("/usr/share/VantorGUI_Unix/$g"); done
for l in $langs; do expect+=("/usr/share/locale/$l/LC_MESSAGES/VantorGUI_Unix.mo"); done
for f in "${expect[@]}"; do
  [ -f "$root$f" ] || fail "missing in $prog_pkg: $f"
done
[ -x "$root/usr/bin/VantorGUI_Unix" ] || fail "VantorGUI_Unix is not executable"
# The stand-ins and the library belong to no program package.
for f in /opt /var /etc /win; do
  [ -e "$root$f" ] && fail "$prog_pkg installs $f"
done
grep -q 'libtidewell' "$work/program.list" && fail "$prog_pkg carries libtidewell files"

# The catalogues are real compiled catalogues.
for l in $langs; do
  mo="$root/usr/share/locale/$l/LC_MESSAGES/VantorGUI_Unix.mo"
  [ -f "$mo" ] && ! msgunfmt "$mo" >/dev/null 2>&1 && fail "$mo is not a catalogue"
done

# --- desktop entry and AppStream description -------------------------------
desktop="$root/usr/share/applications/VantorGUI_Unix.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  grep -qx 'Categories=System;Security;' "$desktop" || fail "desktop entry categories"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] \
    || fail "the desktop entry's icon '$icon' is not in the package"
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$root/usr/bin/$exe" ] || fail "the desktop entry starts '$exe', which the package lacks"
fi
metainfo="$root/usr/share/metainfo/VantorGUI_Unix.metainfo.xml"
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
  grep -q '<launchable type="desktop-id">VantorGUI_Unix.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch the desktop entry"
fi

# --- control fields ---------------------------------------------------------
depends=$(dpkg-deb -f "$prog_deb" Depends)
echo "$prog_pkg Depends: $depends"
for dep in libgtk2.0-0 libglade2-0 libglib2.0-0 libc6 libstdc++6; do
  echo "$depends" | tr ',' '\n' | awk -v d="$dep" '$1 == d { found = 1 } END { exit !found }' \
    || fail "$prog_pkg does not depend on $dep"
done
for deb in "$prog_deb" "$lib_deb"; do
  d=$(dpkg-deb -f "$deb" Depends)
  echo "$d" | grep -qE -- '-dev( |,|$)' && fail "$(basename "$deb") depends on a -dev package: $d"
done
dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
version=$(dpkg-deb -f "$lib_deb" Version)
echo "$dev_depends" | grep -qF "$lib_pkg (= $version)" \
  || fail "$dev_pkg does not depend on $lib_pkg (= $version): $dev_depends"
for deb in "$prog_deb" "$lib_deb" "$dev_deb"; do
  for field in Maintainer Description Section; do
    [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "$(basename "$deb") has no $field"
  done
done

# --- the library and its development files ----------------------------------
dpkg-deb -c "$lib_deb" | awk '{print $6}' >"$work/lib.list"
dpkg-deb -c "$dev_deb" | awk '{print $6}' >"$work/dev.list"
grep -qE '^\./usr/lib/.*libtidewell\.so\.[0-9]+\.[0-9]+\.[0-9]+$' "$work/lib.list" \
  || fail "$lib_pkg lacks the shared library"
grep -qE '\.h$|/pkgconfig/|libtidewell\.so$' "$work/lib.list" \
  && fail "$lib_pkg carries development files"
for pat in '/usr/include/tidewell/stbuf\.h$' '/usr/include/tidewell/_stream\.h$' \
           '/usr/include/tidewell/_procbuf\.h$' '/usr/include/tidewell/str\.h$' \
           '/usr/lib/.*pkgconfig/libtidewell\.pc$' '/usr/lib/.*libtidewell\.so$'; do
  grep -qE "$pat" "$work/dev.list" || fail "$dev_pkg lacks $pat"
done
grep -qE 'libtidewell\.so\.[0-9]' "$work/dev.list" && fail "$dev_pkg carries the shared library itself"
for pair in "$lib_pkg:$work/lib.list" "$dev_pkg:$work/dev.list"; do
  p=${pair%%:*} l=${pair#*:}
  for f in copyright changelog.gz; do
    grep -qx "\./usr/share/doc/$p/$f" "$l" || fail "$p lacks /usr/share/doc/$p/$f"
  done
done
dpkg-deb --ctrl-tarfile "$lib_deb" | tar -t | grep -qx './shlibs' || fail "$lib_pkg has no shlibs file"

# --- licences ----------------------------------------------------------------
for deb in "$prog_deb" "$lib_deb" "$dev_deb"; do
  p=$(dpkg-deb -f "$deb" Package)
  want="GPL-2+"
  case $p in libtidewell*) want="LGPL-2.1+" ;; esac
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$p/copyright" | grep -qx "License: $want" \
    || fail "$p's copyright file does not give the licence $want"
done

# --- the engine on libclamav --------------------------------------------------
engine_deb=
if [ -n "$engine_pkg" ]; then
  engine_deb=$(deb_of "$engine_pkg") || fail "no package $engine_pkg"
fi
if [ -n "$engine_deb" ]; then
  dpkg-deb --fsys-tarfile "$engine_deb" | tar -xO "./usr/share/doc/$engine_pkg/copyright" \
    | grep -qx "License: GPL-2+" || fail "$engine_pkg's copyright file does not give GPL-2+"
  d=$(dpkg-deb -f "$engine_deb" Depends)
  echo "$d" | grep -q 'libclamav[0-9]' || fail "$engine_pkg does not depend on libclamav: $d"
  # Its updater runs Debian's freshclam.
  echo "$d" | grep -Eq '(^|, )clamav-freshclam(,|$| )' || fail "$engine_pkg does not depend on clamav-freshclam: $d"
  engine_files=$(dpkg-deb -c "$engine_deb" | awk '{print $6}')
  for f in ./usr/lib/vantorgui/clamav/updater ./etc/vantorgui-engine-clamav/update-sources.conf; do
    echo "$engine_files" | grep -qx "$f" || fail "$engine_pkg lacks $f"
  done
  dpkg-deb --ctrl-tarfile "$engine_deb" | tar -xO ./conffiles \
    | grep -qx /etc/vantorgui-engine-clamav/update-sources.conf \
    || fail "the update sources of $engine_pkg are no conffile"
  dpkg-deb -c "$engine_deb" | awk '{print $6}' | grep -q '^\./opt/' && fail "$engine_pkg ships files in /opt"
  "$(dirname "$0")/check_engine_install.sh" "$engine_deb" "$work/engine" || fail "installing $engine_pkg"
fi

# --- lintian: errors fail, warnings are shown -------------------------------
lintian --tag-display-limit 0 "$prog_deb" "$lib_deb" "$dev_deb" $engine_deb >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
  fail "lintian reports errors"
fi

# --- the commands and their manual pages -------------------------------------
[ -x "$root/usr/bin/vantor-scan" ] || fail "$prog_pkg lacks /usr/bin/vantor-scan"
for page in vantor-scan VantorGUI_Unix; do
  man="$root/usr/share/man/man1/$page.1.gz"
  if [ ! -f "$man" ]; then
    fail "missing in $prog_pkg: /usr/share/man/man1/$page.1.gz"
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page $page.1 gives warnings: $warnings"
done
if grep -qE 'no-manual-page|manpage-' "$work/lintian.log"; then
  fail "lintian finds fault with the manual pages: $(grep -E 'no-manual-page|manpage-' "$work/lintian.log" | tr '\n' ' ')"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packages OK: $(basename "$prog_deb") $(basename "$lib_deb") $(basename "$dev_deb")"
