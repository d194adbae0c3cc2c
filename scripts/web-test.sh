#!/usr/bin/env bash
# Builds the browser player and plays it in Debian's chromium, headless, driven by
# Playwright: the site served on localhost, real key and mouse events, a file picker; then
# the SCORM packages of the demo in a platform's page with scorm-again's run-time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web-build.sh
cmake --build build -j 6 --target zev_web_fixtures
mkdir -p build/web-fixtures
build/tests/zev_web_fixtures build/web-fixtures
(cd tests/web && npm ci --no-audit --no-fund --silent)
cmake --build build -j 4 --target zevc zevp demo
ZEVP_SITE="$PWD/build-web/site" ZEVP_FIXTURES="$PWD/build/web-fixtures" ZEVP_BUILD="$PWD/build" \
  node --test tests/web/player.test.mjs tests/web/scorm.test.mjs
