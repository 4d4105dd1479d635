#!/usr/bin/env bash
# The web build's checks: tests/web/run.sh [WEB-BUILD [NATIVE-BUILD]] (defaults build-web, build).
# Node's test runner: the module against the native yolka-render (library.test.mjs), the npm package
# installed from its tarball (package.test.mjs), and the pages in headless chromium (page.test.mjs;
# card.test.mjs: the greeting's page against yolka-frame and yolka-render; maker.test.mjs: the card
# generator in WebAssembly against yolka-card; maker-page.test.mjs: the maker's page against
# yolka-card and yolka-frame; reading.test.mjs: both pages on a phone and on a desktop, their words
# as text and axe-core's accessibility check), both pages in headless Firefox over WebDriver BiDi
# (firefox.test.mjs), the player's XM fixtures against the native library (pan.test.mjs), and every
# rule module of the player's tests against the native library (rules.test.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
YOLKA_WEB_BUILD=$(realpath "${1:-build-web}")
YOLKA_NATIVE_BUILD=$(realpath "${2:-build}")
export YOLKA_WEB_BUILD YOLKA_NATIVE_BUILD
[ -f "$YOLKA_WEB_BUILD/yolka.mjs" ] || { echo "No web build in $YOLKA_WEB_BUILD: scripts/build-web.sh" >&2; exit 1; }
for tool in yolka-render yolka-frame yolka-card player_fixtures player_tests; do
    [ -x "$YOLKA_NATIVE_BUILD/bin/$tool" ] || cmake --build "$YOLKA_NATIVE_BUILD" --target "$tool"
done
# The accessibility checker the page checks run inside the pages (tests/web/package.json pins it),
# from the npm registry, once and again whenever its lock file changes.
if [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then
    npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
fi
node --test tests/web/*.test.mjs
