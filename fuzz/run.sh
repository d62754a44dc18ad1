#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, -fsanitize=fuzzer,address,undefined) in build-fuzz/ and runs
# each of them for SECONDS, all at once (one core each).
#
#   fuzz/run.sh SECONDS [TARGET...]     default: every target
#
# Corpora grow in build-fuzz/corpus/<target>/ from the seeds make_seeds writes; a crash, hang, leak or
# sanitizer report leaves its input in build-fuzz/artifacts/<target>/ and a log in
# build-fuzz/logs/<target>.log, and makes the script fail. Environment: FUZZ_JOBS (build jobs, 6),
# FUZZ_TIMEOUT (seconds one input may take, 10), FUZZ_BUILD (the build directory).
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-6}
timeout=${FUZZ_TIMEOUT:-10}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBARVANE_FUZZ=ON -DBARVANE_WITH_QT=OFF -DBARVANE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_targets

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$build/fuzz" && ls -1 ./*_fuzz | sed 's|^\./||')
fi

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$build/seeds"
mkdir -p "$build/logs"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  seeds="$build/seeds/${target%_fuzz}"
  mkdir -p "$seeds"
  # Leaks are checked; each input gets $timeout seconds; the dictionary-free run keeps inputs small
  # enough to be fast while leaving room for deep MASTER trees and data files of a few hundred bars.
  "$build/fuzz/$target" "$build/corpus/$target" "$seeds" \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
  echo "started $target (pid $!), log $build/logs/$target.log"
done

status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: clean ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' \
      "$build/logs/${targets[$i]}.log" | awk '{print $2}') runs)"
  else
    echo "${targets[$i]}: FAILED, see $build/logs/${targets[$i]}.log" >&2
    status=1
  fi
done
exit $status
