#!/usr/bin/env bash
# Installs the Debian packages r206 builds with and generates the locales its tests run under
# (run as root; does nothing for packages and locales that are already there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -v '^\s*#' "$here/debian-packages.txt" | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run under the Brazilian locale (decimal comma) and read the time format of an
# English one; a test fails when the locale they ask for is not really there.
locales=(pt_BR.UTF-8 en_US.UTF-8)
generate=()
for l in "${locales[@]}"; do
  have=$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8$/utf8/')
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$have" || generate+=("$l")
done
if [ ${#generate[@]} -gt 0 ]; then
  echo "Generating locales: ${generate[*]}"
  for l in "${generate[@]}"; do
    if grep -q "^# *$l UTF-8\s*$" /etc/locale.gen; then
      sed -i "s/^# *\($l UTF-8\)\s*$/\1/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8\s*$" /etc/locale.gen; then
      echo "$l UTF-8" >> /etc/locale.gen
    fi
  done
  locale-gen
fi
