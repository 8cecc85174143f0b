#!/usr/bin/env bash
# Formats the tracked C and C++ files with the tree's .clang-format (clang-format 14).
#   scripts/format.sh           rewrites every file that differs, in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and exits 1 when
#                               there is one (for CI)
#   scripts/format.sh [--check] FILE...   the same, for the files named
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
formatter=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$formatter" ]; then
  echo "format.sh: clang-format 14 is not installed (apt-get install clang-format-14)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
fi

# The files that differ, from a dry run over them in batches (its first complaint per file).
mapfile -t differ < <(printf '%s\0' "${files[@]}" \
  | xargs -0 -n 64 "$formatter" --style=file --dry-run --ferror-limit=1 2>&1 >/dev/null \
  | sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)

if [ $check -eq 1 ]; then
  if [ ${#differ[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (scripts/format.sh rewrites them):" >&2
    printf '  %s\n' "${differ[@]}" >&2
    exit 1
  fi
  echo "${#files[@]} files formatted as .clang-format says"
  exit 0
fi
if [ ${#differ[@]} -gt 0 ]; then
  "$formatter" --style=file -i "${differ[@]}"
  printf 'formatted %s\n' "${differ[@]}"
fi
