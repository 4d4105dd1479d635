#!/usr/bin/env bash
# The web build's checks: tests/web/run.sh [WEB-BUILD [NATIVE-BUILD]] (defaults build-web, build).
# Node's test runner: the module against the native yolka-render (library.test.mjs), the npm package
# installed from its tarball (package.test.mjs), and the pages in headless chromium (page.test.mjs;
# card.test.mjs: the greeting's page against yolka-frame and yolka-render; maker.test.mjs: the card
# generator in WebAssembly against yolka-card; maker-page.test.mjs: the maker's page against
# yolka-card and yolka-frame), both pages in headless Firefox over WebDriver BiDi (firefox.test.mjs),
# and the player's XM fixtures against the native library (pan.test.mjs).
set -euo pipefail
cd "$(dirname "$0")/../.."
YOLKA_WEB_BUILD=$(realpath "${1:-build-web}")
YOLKA_NATIVE_BUILD=$(realpath "${2:-build}")
export YOLKA_WEB_BUILD YOLKA_NATIVE_BUILD
[ -f "$YOLKA_WEB_BUILD/yolka.mjs" ] || { echo "No web build in $YOLKA_WEB_BUILD: scripts/build-web.sh" >&2; exit 1; }
for tool in yolka-render yolka-frame yolka-card player_fixtures; do
    [ -x "$YOLKA_NATIVE_BUILD/bin/$tool" ] || cmake --build "$YOLKA_NATIVE_BUILD" --target "$tool"
done
node --test tests/web/*.test.mjs
