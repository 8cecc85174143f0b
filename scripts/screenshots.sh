#!/usr/bin/env bash
# Draws the README's pictures anew from the demo database, so they never go stale:
#   docs/report_window.png  the report window with a manifest chosen
#   docs/preview.png        the preview holding the SIF report of manifest 1003
#   docs/preview_find.png   the same preview with the page thumbnails and a search for "produto"
#   docs/report_page.png    the first page of that report, as printed (96 dpi)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target r206_cli r206_window_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=build/release/bin
"$bin/r206" demo-db "$work/demo.db"
LC_NUMERIC=pt_BR.UTF-8 "$bin/r206" report --db "$work/demo.db" --company 1 --manifest 1003 --layout sif \
  --report-number 1003/2025 --issue-date 05/03/2025 --certificate CSI-1003 --png "$work/pages"
mkdir -p docs
cp "$work/pages/page-0001.png" docs/report_page.png
R206_SCREENSHOT_DIR="$PWD/docs" QT_QPA_PLATFORM=offscreen \
  build/release/tests/r206/r206_window_tests --gtest_filter='ReportWindow*.Screenshot*' >/dev/null 2>&1
ls -l docs/*.png
