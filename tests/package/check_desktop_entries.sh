#!/bin/bash
# Installs the program's files into a throw-away root as its package holds
# them and checks the desktop integration there: the menu entry, the file
# managers' "Scan for viruses" entries (read as each file manager reads
# them, their command lines run against a recording stand-in), the Nautilus
# extension, and the Thunar action and the Nautilus script that
# --add-file-manager-actions adds for a user.
# Writes only below --work.
set -u

build= work= python=/usr/bin/python3
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2 ;;
    --work) work=$2 ;;
    --python) python=$2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
here=$(cd "$(dirname "$0")" && pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

case "$work" in
  "$build"/*) ;;
  *) echo "work folder $work is not inside the build tree $build" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work/root" "$work/home" "$work/xdg"
root="$work/root"

# The component without a name is what the program's package holds.
if ! DESTDIR="$root" cmake --install "$build" --component Unspecified >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "installing into $root failed" >&2
  exit 1
fi

for f in \
  /usr/share/applications/VantorGUI_Unix.desktop \
  /usr/share/nautilus-python/extensions/vantorgui-unix-nautilus.py \
  /usr/share/nemo/actions/vantorgui-unix-scan.nemo_action \
  /usr/share/file-manager/actions/vantorgui-unix-scan.desktop \
  /usr/share/kio/servicemenus/vantorgui-unix-scan.desktop; do
  [ -f "$root$f" ] || fail "missing: $f"
done

# desktop-file-validate knows only applications, links and folders: the menu
# entry is one; the Caja and Dolphin files are desktop files of other types
# and the Nemo file a key file of its own, checked by the script below.
desktop-file-validate "$root/usr/share/applications/VantorGUI_Unix.desktop" \
  || fail "desktop-file-validate rejects the menu entry"

"$python" "$here/desktop_entries.py" "$root" "$work" || fail "the file managers' entries"

# What --add-file-manager-actions leaves in a user's folders.
program="$root/usr/bin/VantorGUI_Unix"
if ! "$program" --help-all 2>/dev/null | grep -q -- --add-file-manager-actions; then
  fail "the program does not offer --add-file-manager-actions"
else
  user_env=(env -i "HOME=$work/home" "PATH=/usr/bin:/bin" "XDG_CONFIG_HOME=$work/home/.config"
            "XDG_DATA_HOME=$work/home/.local/share" "XDG_CONFIG_DIRS=$work/xdg")
  "${user_env[@]}" "$program" --add-file-manager-actions >"$work/actions.out" 2>&1 \
    || { cat "$work/actions.out" >&2; fail "--add-file-manager-actions failed"; }
  uca="$work/home/.config/Thunar/uca.xml"
  if [ -f "$uca" ]; then
    xmllint --noout --nonet "$uca" || fail "the Thunar actions are not well-formed XML"
    grep -q '<unique-id>vantorgui-unix-scan-for-viruses</unique-id>' "$uca" \
      || fail "the Thunar actions lack ours"
    cp "$uca" "$work/uca.first"
    "${user_env[@]}" "$program" --add-file-manager-actions >/dev/null 2>&1
    cmp -s "$uca" "$work/uca.first" || fail "a second --add-file-manager-actions changed uca.xml"
  else
    fail "--add-file-manager-actions wrote no $uca"
  fi
  for script in "$work/home/.local/share/nautilus/scripts/"*; do
    [ -f "$script" ] || continue
    sh -n "$script" || fail "the Nautilus script is no valid shell script"
    [ -x "$script" ] || fail "the Nautilus script cannot be run"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop entries OK"
