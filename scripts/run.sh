#!/usr/bin/env bash
# Installs what Kestrel needs, builds it and shows the bundled samples.
# Extra arguments go to kestrel (for example --display=terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/kestrel "$@" samples
