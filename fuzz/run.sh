#!/bin/sh
# Builds a fuzzer with clang, AddressSanitizer and UBSan, then runs it on a copy of its seed
# corpus. Usage: fuzz/run.sh [SECONDS] [TARGET] (default 600 seconds, target load_document).
# Targets: load_document (document files, corpus/), paste (clipboard blocks, corpus-paste/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
target=${2:-load_document}
case "$target" in
  load_document) seeds="$here/corpus" ;;
  paste) seeds="$here/corpus-paste" ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTESSELLOR_FUZZ=ON -DTESSELLOR_ASAN=ON \
  -DTESSELLOR_BENCH=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --target "fuzz_$target" -j2

work="$build/fuzz-corpus-$target"
mkdir -p "$work"
cp -n "$seeds"/* "$work"/ 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work"
