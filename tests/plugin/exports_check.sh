#!/bin/sh
# The library's dynamic symbol table holds exactly the three exports.
set -eu
found=$(nm -D --defined-only "$1" | awk '$2 ~ /^[A-Z]$/ { print $3 }' | sort | tr '\n' ' ')
expected="DBSync Ex_F_RRelatorioEmbarqueRastreabilidade_v2 LibExit "
if [ "$found" != "$expected" ]; then
  echo "exported: $found"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $found"
