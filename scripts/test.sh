#!/usr/bin/env bash
# Installs what is missing, builds the given preset (release by default) and runs every test.
set -euo pipefail
preset=${1:-release}
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" --timeout 600
