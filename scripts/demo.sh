#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release
cmake --build --preset release
bin=build/release/bin
mkdir -p out
"$bin/r206" demo-db out/demo.db --force
"$bin/r206" sql --db out/demo.db -e "select codigo_empresa, razao_social from norda_fis.empresa order by codigo_empresa"
