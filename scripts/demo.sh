#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release
bin=build/release/bin
# Numbers follow the user's locale; the sample report is printed as the shipping staff's
# Brazilian desktops print it (where that locale is not installed, the same settings apply).
export LC_NUMERIC=pt_BR.UTF-8
mkdir -p out
"$bin/r206" demo-db out/demo.db --force
"$bin/r206" sql --db out/demo.db -e "select codigo_empresa, razao_social from norda_fis.empresa order by codigo_empresa"
# Report R206, SIF layout, for the sample manifest 1003 of company 1 (four products, zero and
# missing slaughter dates, a product line of origin 'M'): out/r206.pdf.
"$bin/r206" report --db out/demo.db --company 1 --manifest 1003 --layout sif \
  --report-number 1003/2025 --issue-date "$(date +%d/%m/%Y)" --certificate CSI-1003 --pdf out/r206.pdf
