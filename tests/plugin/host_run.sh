#!/bin/bash
# Runs a host program the way users run it and checks how the process ended.
#
# Usage: host_run.sh DISPLAY STATUS LOCALE [--stderr PATTERN]... -- COMMAND [ARG]...
#   DISPLAY  offscreen  Qt's offscreen platform (QT_QPA_PLATFORM=offscreen)
#            none       no display at all: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset
#            unreachable  DISPLAY names an X display no server answers
#            xcb        a private X server (xvfb-run -a picks a free display; it and its
#                       server go with the run), Qt left to choose its platform
#   STATUS   the exit status the host's own ending gives
#   LOCALE   check: the host's numeric formatting at the end is the one it had before
#            loading the library; xfail: a difference is reported but tolerated (see the
#            R206_HOST_LOCALE_XFAIL switch in CMakeLists.txt)
#   --stderr PATTERN  a line of standard error must match this extended regular expression
#   --db FILE         the run gets its own copy of this database, passed where the command
#                     says @DB@ (runs side by side never share session rows)
#
# The host's last output is "END numeric <before> <after>" without a newline: it reaches
# standard output only when the process ends cleanly and flushes it.
set -u
mode=$1 status=$2 locale=$3
shift 3
patterns=""
database=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --stderr) patterns="$patterns
$2"; shift 2 ;;
    --db) database=$2; shift 2 ;;
    *) echo "host_run: unexpected argument $1" >&2; exit 2 ;;
  esac
done
shift  # --

work=$(mktemp -d "${TMPDIR:-/tmp}/r206-host-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
limit=${R206_HOST_RUN_SECONDS:-120}
command=("$@")
if [ -n "$database" ]; then
  cp "$database" "$work/host.db" || exit 1
  command=("${command[@]//@DB@/$work/host.db}")
fi
set -- "${command[@]}"

case $mode in
  offscreen)
    QT_QPA_PLATFORM=offscreen timeout -k 5 "$limit" "$@" >"$work/out" 2>"$work/err"
    got=$? ;;
  none)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout -k 5 "$limit" "$@" >"$work/out" 2>"$work/err"
    got=$? ;;
  unreachable)
    n=700
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" timeout -k 5 "$limit" "$@" >"$work/out" 2>"$work/err"
    got=$? ;;
  xcb)
    command -v xvfb-run >/dev/null || { echo "host_run: xvfb-run is missing (package xvfb)" >&2; exit 1; }
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
      timeout -k 5 "$limit" "$@" >"$work/out" 2>"$work/err"
    got=$? ;;
  *) echo "host_run: unknown display mode $mode" >&2; exit 2 ;;
esac

cat "$work/err" >&2
echo "--- standard output:"
cat "$work/out"
echo
echo "---"
failed=0
if [ "$got" != "$status" ]; then
  echo "FAIL: the host ended with status $got, not its own $status" \
       "$( [ "$got" -gt 128 ] 2>/dev/null && echo "(signal $((got - 128)))")"
  failed=1
fi
last=$(tail -c 200 "$work/out" | tr -d '\0')
case $last in
  *"END numeric "*) ;;
  *) echo "FAIL: the host's buffered output was lost"; failed=1 ;;
esac
numbers=${last##*END numeric }
before=${numbers% *} after=${numbers#* }
if [ "$before" != "$after" ]; then
  if [ "$locale" = xfail ]; then
    echo "EXPECTED FAILURE: the host's numeric formatting changed ($before -> $after);" \
         "tolerated until the locale restore is merged (R206_HOST_LOCALE_XFAIL)"
  else
    echo "FAIL: the host's numeric formatting changed from $before to $after"; failed=1
  fi
fi
echo "$patterns" | while IFS= read -r pattern; do
  [ -z "$pattern" ] && continue
  grep -Eq -- "$pattern" "$work/err" || { echo "FAIL: nothing on standard error matches: $pattern"; exit 1; }
done || failed=1
[ $failed -eq 0 ] && echo "PASS: status $got, output flushed, numeric $before -> $after"
exit $failed
