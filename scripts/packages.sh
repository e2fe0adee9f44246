# Debian packages that building and testing need, and the check that installs
# the missing ones. Sourced by scripts/test and scripts/demo.

VT_PACKAGES=(
  cmake g++ pkg-config make
  libglib2.0-dev libgtk2.0-dev libglade2-dev gettext
  libgtest-dev libgmock-dev
  libarchive-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick
  dbus dbus-x11 at-spi2-core libatk-adaptor libgail-common
  python3 python3-dogtail python3-pyatspi gir1.2-atspi-2.0
  libxml2-utils zip unzip bzip2 xz-utils
  locales
  desktop-file-utils appstream lintian dpkg-dev
  libclamav-dev clamav clamav-daemon clamav-freshclam clamav-testfiles clamdscan
  systemd tzdata man-db
)

# Installs what is missing when we are root; otherwise prints the exact
# command to run and fails.
vt_ensure_packages() {
  local missing=() pkg
  for pkg in "${VT_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local line="apt-get install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run as root:" >&2
    echo "  apt-get update && $line" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # clamav-daemon and clamav-freshclam start their services when they are
  # installed; on a machine without an init system (a container) that can
  # hang or fail, and a test machine wants neither running. Debian's
  # policy layer says no for the time of the install, unless the machine
  # has a policy of its own.
  local policy=/usr/sbin/policy-rc.d own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && own_policy=1
  fi
  local rc=0
  apt-get update -qq >/dev/null || { echo "apt-get update failed" >&2; rc=1; }
  if [ "$rc" -eq 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
      || { echo "apt-get install failed: $line" >&2; rc=1; }
  fi
  [ "$own_policy" -eq 1 ] && rm -f "$policy"
  return "$rc"
}
