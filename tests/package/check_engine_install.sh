#!/bin/bash
# Installs the engine's package with dpkg on clean roots of its own (its
# maintainer scripts run against the root, without a chroot) and checks
# that /opt/vantor/vantor is then the engine through the alternatives
# system, and that a real file there is never replaced.
#   check_engine_install.sh DEB WORK
set -u
deb=$1 work=$2
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

new_root() {
  local r=$1
  rm -rf "$r"
  mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates" "$r/var/lib/dpkg/alternatives" \
    "$r/var/log" "$r/usr/bin" "$r/etc"
  : >"$r/var/lib/dpkg/status"
  : >"$r/var/lib/dpkg/available"
}

install_into() {
  # libclamav and the rest are the machine's, not the clean root's.
  dpkg --root="$1" --force-script-chrootless --force-depends --force-not-root \
    --log="$1/var/log/dpkg.log" -i "$deb" >"$1.log" 2>&1
}

# A clean root: the link is made and leads to the engine.
root=$work/clean-root
new_root "$root"
if install_into "$root"; then
  link=$(readlink "$root/opt/vantor/vantor")
  [ "$link" = /etc/alternatives/vantor-scanner ] || fail "/opt/vantor/vantor is '$link', not the alternative"
  target=$(readlink "$root/etc/alternatives/vantor-scanner")
  [ "$target" = /usr/lib/vantorgui/clamav/vantor ] || fail "the alternative leads to '$target'"
  [ -x "$root$target" ] || fail "the engine $target is not in the root"
  conf=$(readlink "$root/etc/alternatives/vantor-scanner-conf")
  [ "$conf" = /etc/vantorgui-engine-clamav/vantor32.ini ] || fail "the configuration alternative leads to '$conf'"
  grep -q '^VirusBase = "/var/lib/clamav/' "$root$conf" || fail "the configuration does not name /var/lib/clamav"
  # The updater comes with the scanner, through the same alternative.
  link=$(readlink "$root/opt/vantor/updater")
  [ "$link" = /etc/alternatives/vantor-updater ] || fail "/opt/vantor/updater is '$link', not the alternative"
  updater=$(readlink "$root/etc/alternatives/vantor-updater")
  [ "$updater" = /usr/lib/vantorgui/clamav/updater ] || fail "the updater alternative leads to '$updater'"
  "$root$updater" --version >"$work/updater-version.txt" 2>&1 \
    && grep -q '^updater .*ClamAV engine' "$work/updater-version.txt" || fail "the installed updater does not run"
  grep -q '^DatabaseMirror ' "$root/etc/vantorgui-engine-clamav/update-sources.conf" \
    || fail "the update sources name no mirror"
  # The engine really runs from there and says usage.
  "$root$target" >/dev/null 2>"$work/usage.txt"
  [ $? -eq 2 ] && grep -q 'usage: vantor' "$work/usage.txt" || fail "the installed engine does not run"
  # Removing the package takes the link away again.
  dpkg --root="$root" --force-script-chrootless --force-not-root --log="$root/var/log/dpkg.log" \
    -r vantorgui-engine-clamav >>"$root.log" 2>&1 || fail "dpkg -r failed: $(cat "$root.log")"
  [ -e "$root/opt/vantor/vantor" ] || [ -L "$root/opt/vantor/vantor" ] \
    && fail "/opt/vantor/vantor is left after removal"
  [ -e "$root/opt/vantor/updater" ] || [ -L "$root/opt/vantor/updater" ] \
    && fail "/opt/vantor/updater is left after removal"
else
  fail "dpkg -i on a clean root failed: $(cat "$root.log")"
fi

# A root where the scanner the program was made for is installed: its real
# file stays as it is.
root=$work/scanner-root
new_root "$root"
mkdir -p "$root/opt/vantor" "$root/etc/vantor"
printf '#!/bin/sh\necho real scanner\n' >"$root/opt/vantor/vantor"
printf '#!/bin/sh\necho real updater\n' >"$root/opt/vantor/updater"
printf '[Scanner]\nreal = yes\n' >"$root/etc/vantor/vantor32.ini"
chmod 755 "$root/opt/vantor/vantor" "$root/opt/vantor/updater"
real=("$root/opt/vantor/vantor" "$root/opt/vantor/updater" "$root/etc/vantor/vantor32.ini")
before=$(sha256sum "${real[@]}")
if install_into "$root"; then
  [ -L "$root/opt/vantor/vantor" ] && fail "the real scanner was replaced by a link"
  [ -L "$root/opt/vantor/updater" ] && fail "the real updater was replaced by a link"
  [ "$(sha256sum "${real[@]}")" = "$before" ] || fail "the real scanner's files changed"
  [ -x "$root/usr/lib/vantorgui/clamav/vantor" ] || fail "the engine was not installed beside it"
else
  fail "dpkg -i beside a real scanner failed: $(cat "$root.log")"
fi

[ "$failures" -eq 0 ] || { echo "$failures engine install check(s) failed" >&2; exit 1; }
echo "engine package installs: $(basename "$deb")"
