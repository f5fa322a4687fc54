#!/usr/bin/env bash
# Installs the npm packages of package-lock.json into node_modules/ with `npm ci`, unless the
# installed tree is already that lock's. Never downloads a browser: the tests drive Debian's.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=node_modules/.petalon-lock
if [[ -f $stamp ]] && cmp -s package-lock.json "$stamp"; then exit 0; fi
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
