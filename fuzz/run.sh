#!/bin/sh
# Builds the document-loading fuzzer with clang, AddressSanitizer and UBSan, then runs it on a
# copy of the seed corpus. Usage: fuzz/run.sh [SECONDS] (default 600).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTESSELLOR_FUZZ=ON -DTESSELLOR_ASAN=ON \
  -DTESSELLOR_BENCH=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --target fuzz_load_document -j2

work="$build/fuzz-corpus"
mkdir -p "$work"
cp -n "$here"/corpus/* "$work"/ 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
exec "$build/fuzz/fuzz_load_document" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work"
