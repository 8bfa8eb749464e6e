#!/usr/bin/env bash
# Installs what viewing needs, builds the program alone and runs it: on the
# bundled samples, or on the file or directory given. Other arguments go to
# kestrel (for example --display=terminal). Paths are taken from where it is
# called. The tests and benchmarks are scripts/test.sh's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && scripts/install-deps.sh view &&
  scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF)
echo "The program is $root/build/kestrel (cmake --install build --prefix ~/.local puts it on PATH)." >&2

# A place among the arguments replaces the samples. The options that take
# their value as the next argument are skipped with it.
place=no
expect_value=no
options_ended=no
for arg in "$@"; do
  if [ "$expect_value" = yes ]; then expect_value=no; continue; fi
  if [ "$options_ended" = yes ]; then place=yes; continue; fi
  case "$arg" in
    --) options_ended=yes ;;
    --display|--mount|--keys|--clock|--heap|--render|--rows|--font|--aspect|--sauce|--terminal|--columns) expect_value=yes ;;
    -?*) ;;
    *) place=yes ;;
  esac
done
if [ "$place" = yes ]; then
  exec "$root/build/kestrel" "$@"
fi
exec "$root/build/kestrel" "$@" "$root/samples"
