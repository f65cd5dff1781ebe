#!/usr/bin/env bash
# Proves the set-up on a fresh machine, then builds Tessellor three ways and runs its tests,
# stopping at the first stage that fails:
#   0. fresh root: install-deps.sh and the release configure in a bare Debian 12 root
#      (scripts/check-fresh.sh; needs root and the Debian mirror);
#   1. RelWithDebInfo with warnings as errors (build/ci): every test;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer (build/asan, no benchmarks): every test;
#   3. ThreadSanitizer (build/tsan): the simulation, document, analysis, render and view suites: the threads and the painting beside them.
# BUILD_DIR moves the first build; TESSELLOR_FRESH=0 leaves out stage 0 and
# TESSELLOR_SANITIZERS=0 stages 2 and 3.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/ci}
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Reports of either sanitizer end the test that caused them, with the whole stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Paths under the source tree are hashed relative to it, so another checkout reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# Debug information names the build folder; leaving it out of the hash lets clones share hits.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# Runs one stage (a single command), names it, times it, and ends the script when it fails.
stage() {
    local name=$1
    shift
    local start=$SECONDS
    echo "==> stage: $name"
    if ! "$@"; then
        echo "FAILED: stage \"$name\" (after $((SECONDS - start)) s)" >&2
        exit 1
    fi
    echo "<== stage: $name passed ($((SECONDS - start)) s)"
}

release_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELLOR_WERROR=ON)

if [ "${TESSELLOR_FRESH:-1}" != 0 ]; then
    stage "fresh root" bash scripts/check-fresh.sh "${release_options[@]}"
fi

stage "install dependencies" bash scripts/install-deps.sh

stage "configure release" cmake -S . -B "$build" -G Ninja "${release_options[@]}"
stage "build release" cmake --build "$build"
stage "test release" ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"

if [ "${TESSELLOR_SANITIZERS:-1}" = 0 ]; then
    echo "all stages passed (sanitizer stages left out)"
    exit 0
fi

stage "configure asan" cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELLOR_ASAN=ON \
    -DTESSELLOR_BENCH=OFF
stage "build asan" cmake --build build/asan
stage "test asan" ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$jobs"

stage "configure tsan" cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELLOR_TSAN=ON \
    -DTESSELLOR_BENCH=OFF
stage "build tsan" cmake --build build/tsan --target tests_simulation tests_document tests_analysis tests_render tests_view
stage "test tsan" ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$jobs" -L "^(simulation|document|analysis|render|view)$"

echo "all stages passed"
