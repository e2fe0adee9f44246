#!/bin/sh
# A scanner for the window tests until the stand-in scanner is used: records
# its command line and copies of its two files, then writes a given report.
#   VT_REPLAY_LOG      folder for args, list and conf (required)
#   VT_REPLAY_REPORT   report file written verbatim to standard output
#   VT_REPLAY_HOLD     keep running after the report until signalled
#   VT_REPLAY_IGNORE_USR1  ignore SIGUSR1 (only SIGKILL ends it)
#   VT_REPLAY_FLOOD    after the report, this many lines "DIR/fN - Ok" as fast
#                      as possible, N cycling over 0..999, DIR from
#                      VT_REPLAY_FLOOD_DIR
log=${VT_REPLAY_LOG:?}
mkdir -p "$log"
printf '%s\n' "$0" "$@" >"$log/args"
for arg; do
  case $arg in
    -@+*) cp "${arg#-@+}" "$log/list" ;;
    -ini=*) cp "${arg#-ini=}" "$log/conf" ;;
  esac
done
[ -n "$VT_REPLAY_IGNORE_USR1" ] && trap '' USR1
[ -n "$VT_REPLAY_REPORT" ] && cat "$VT_REPLAY_REPORT"
if [ -n "$VT_REPLAY_FLOOD" ]; then
  awk -v n="$VT_REPLAY_FLOOD" -v d="$VT_REPLAY_FLOOD_DIR" \
    'BEGIN { for (i = 0; i < n; i++) printf "%s/f%d - Ok\n", d, i % 1000 }'
fi
if [ -n "$VT_REPLAY_HOLD" ]; then
  : >"$log/holding"
  while :; do sleep 0.05; done
fi
exit 0
