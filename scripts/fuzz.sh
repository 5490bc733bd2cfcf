#!/usr/bin/env bash
# Fuzzes what the game reads from its pack (the pack reader and unpacker, the BMP and WAV header readers,
# the JPEG decoder) for the given number of seconds (default 60), then the table protocol's decoder for a
# quarter of that (at least 5 s): builds the libFuzzer target with clang,
# AddressSanitizer and UBSan in build-fuzz, starts from the committed seeds (tests/fuzz/seeds) and the
# corpus that earlier runs grew in build-fuzz, and exits non-zero if the fuzzer finds a crash or a leak
# (the input is kept in build-fuzz).
# Environment: FUZZ_JOBS (compile jobs, default nproc), FUZZ_WORKERS (parallel fuzzing processes, default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDORA_FUZZ=ON -DQUINDORA_TESTS=ON -DQUINDORA_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target quindora_pak_fuzz quindora_protocol_fuzz -j "${FUZZ_JOBS:-$(nproc)}"

# Everything the run writes stays in the build folder: the corpus (kept from run to run, so each run
# goes on where the last stopped), crash inputs, the unpack workspaces. The seeds are only read.
corpus="$build/fuzz-corpus"
seeds=tests/fuzz/seeds
artifacts="$build/fuzz-artifacts"
work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$corpus" "$artifacts" "$work"

echo "Fuzzing the pack reader, unpacker, header readers and JPEG decoder for ${seconds} s"
workers=${FUZZ_WORKERS:-1}
parallel=()
[ "$workers" -gt 1 ] && parallel=(-workers="$workers" -jobs="$workers")
root=$PWD
# libFuzzer writes its per-worker logs into the current folder, so it runs from the build folder.
# Leaks are always looked for here, whatever ASAN_OPTIONS the caller runs its other tests with.
(cd "$build" && TMPDIR="$root/$work" ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  ./quindora_pak_fuzz "$root/$corpus" "$root/$seeds" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -dict="$root/tests/fuzz/pak.dict" -artifact_prefix="$root/$artifacts/" "${parallel[@]}") \
  2>"$build/fuzz.log" || {
  tail -n 60 "$build/fuzz.log" >&2
  echo "The fuzzer found a failure; the input is in $artifacts/" >&2
  exit 1
}
grep -E "^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb|Done)" "$build/fuzz.log" || true

# The table protocol's decoder and the reader of raw ENet datagrams, briefly: their inputs are small and quick to cover.
protocol_seconds=$(( seconds / 4 > 5 ? seconds / 4 : 5 ))
mkdir -p "$build/protocol-corpus"
echo "Fuzzing the table protocol's decoder for ${protocol_seconds} s"
(cd "$build" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  ./quindora_protocol_fuzz "$root/$build/protocol-corpus" "$root/tests/fuzz/protocol-seeds" \
  -max_total_time="$protocol_seconds" -max_len=600 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$root/$artifacts/protocol-") 2>"$build/protocol-fuzz.log" || {
  tail -n 60 "$build/protocol-fuzz.log" >&2
  echo "The protocol fuzzer found a failure; the input is in $artifacts/" >&2
  exit 1
}
grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done)" "$build/protocol-fuzz.log" || true
