#!/usr/bin/env bash
# Measures how many small clean files per second the stand-in scanner
# reports on a warm tree, on one core, with its report going to /dev/null.
#
#   standin/tools/scan-rate.sh BUILD_DIR [FILES]
#
# BUILD_DIR is a configured and built tree (the scanner is
# BUILD_DIR/standin/bin/vantor); FILES defaults to 100000.
set -euo pipefail

build=${1:?usage: scan-rate.sh BUILD_DIR [FILES]}
files=${2:-100000}
here=$(cd "$(dirname "$0")/../.." && pwd)
scanner="$build/standin/bin/vantor"
[ -x "$scanner" ] || { echo "no scanner at $scanner" >&2; exit 1; }

work=$(mktemp -d /tmp/vt-scan-rate.XXXXXX)
trap 'rm -rf "$work"' EXIT

# 100 files of 200 to 700 bytes per folder.
python3 - "$work/tree" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    d = os.path.join(root, "d%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%05d.txt" % i), "w") as f:
        f.write(("line %d of a small clean file\n" % i) * (7 + i % 20))
PY

cat > "$work/scan.ini" <<INI
[Scanner]
VirusBase = "$here/data/demo/bases/*.vdb"
ExcludePaths = "/proc"
INI
echo "$work/tree" > "$work/scan.list"

run() {
  VT_STANDIN_LOG_DIR= taskset -c 0 "$scanner" -fl "-@+$work/scan.list" "-ini=$work/scan.ini"
}
run > /dev/null || true  # warms the page cache and the dentry cache
best=0
for attempt in 1 2 3; do
  start=$(date +%s%N)
  lines=$(run | grep -c -- ' - Ok$' || true)
  end=$(date +%s%N)
  rate=$(( lines * 1000000000 / (end - start) ))
  echo "run $attempt: $lines files in $(( (end - start) / 1000000 )) ms = $rate files/s"
  [ "$rate" -gt "$best" ] && best=$rate
done
echo "best: $best files/s (target: at least 50000)"
