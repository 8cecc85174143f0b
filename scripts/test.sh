#!/usr/bin/env bash
# Installs what is missing, builds the given preset (release by default) and runs every test.
set -euo pipefail
preset=${1:-release}
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# The tests that need a PostgreSQL server start a throw-away cluster of their own (CTest
# fixture, tests/support/pgcluster.sh); one left behind by an interrupted run goes too.
trap 'tests/support/pgcluster.sh stop "build/$preset/pgcluster.state"' EXIT
ctest --preset "$preset" --timeout 600
