#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a bounded time.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# Inputs the fuzzer finds interesting stay in build-fuzz/corpus/<target>/. An input that
# makes a target fail is copied into tests/fuzz/corpus/<target>/, where the normal build
# replays it as a test (fuzz_<target>_replay) from then on; the script then exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(fuzz_phone fuzz_keepchars fuzz_uppercase fuzz_propercase fuzz_criterion fuzz_csv)
fi

scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSK_FUZZ=ON -DSK_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers

export LC_ALL=C.UTF-8
failed=()
for target in "${targets[@]}"; do
    work="build-fuzz/corpus/$target"
    artifacts="build-fuzz/artifacts/$target"
    mkdir -p "$work" "$artifacts"
    echo "== $target for $seconds s"
    if ! "build-fuzz/tests/fuzz/$target" "$work" "tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 2>"build-fuzz/$target.log"; then
        failed+=("$target")
    fi
    tail -n 12 "build-fuzz/$target.log"
    for found in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
        [[ -e "$found" ]] || continue
        mv "$found" "tests/fuzz/corpus/$target/"
        echo "kept $found as tests/fuzz/corpus/$target/$(basename "$found")"
    done
done

if ((${#failed[@]} > 0)); then
    echo "failing targets: ${failed[*]} (logs in build-fuzz/<target>.log)"
    exit 1
fi
echo "all targets ran $seconds s each without a failure"
