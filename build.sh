#!/usr/bin/env bash
# ./build.sh run   builds the Release engine and starts it on standard input/output
# ./build.sh test  builds Release and sanitizer builds and runs the whole test suite, then a short fuzz run
# ./build.sh fuzz [seconds]  builds the libFuzzer targets with clang and runs each for that long (60)
set -euo pipefail
cd "$(dirname "$0")"

install_missing() { # extra packages...
  local missing=()
  for pkg in cmake ninja-build g++ libgtest-dev "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing ${missing[*]}" >&2
    $sudo apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >&2
  fi
}

configure_and_build() { # folder, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >&2
  ninja -C "$dir" >&2
}

jobs=$(nproc)

# Each fuzz target for the given seconds; a finding stops the run with the input that caused it.
# fuzz/NAME.dict and the sessions in fuzz/seeds/NAME/ are used when they exist.
run_fuzz() { # seconds
  install_missing clang
  CC=clang CXX=clang++ configure_and_build build/fuzz -DQUILL_FUZZ=ON -DQUILL_TESTS=OFF
  for target in build/fuzz/*_fuzz; do
    [ -f "$target" ] || continue
    local name
    name=$(basename "$target")
    local corpus="build/fuzz/corpus/$name" log="build/fuzz/$name.log"
    mkdir -p "$corpus"
    local extra=()
    [ -f "fuzz/$name.dict" ] && extra+=("-dict=fuzz/$name.dict")
    # libFuzzer writes new inputs into the first folder only, so the committed seeds stay as they are.
    [ -d "fuzz/seeds/$name" ] && extra+=("fuzz/seeds/$name")
    # Perft lines of the dispatcher go to standard output and libFuzzer's progress to the log; only
    # findings matter here, and a finding prints the end of the log and stops the run.
    if ! "$target" -max_total_time="$1" -rss_limit_mb=4096 -timeout=30 -artifact_prefix=build/fuzz/ "$corpus" \
      "${extra[@]}" >/dev/null 2>"$log"; then
      tail -n 40 "$log" >&2
      return 1
    fi
    echo "fuzz $name: no finding in $1 s ($(ls "$corpus" | wc -l) corpus inputs)"
  done
}

case "${1:-}" in
  run)
    install_missing
    configure_and_build build/release -DQUILL_TESTS=OFF
    exec build/release/Quillmane
    ;;
  test)
    # polyglot: the real controller of the session tests (they skip without it).
    install_missing polyglot
    configure_and_build build/release
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    # The sanitizer builds skip the long Deep tests, which the Release run has covered.
    configure_and_build build/asan -DQUILL_SANITIZE=address
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build/asan --output-on-failure -j "$jobs" -E Deep
    configure_and_build build/tsan -DQUILL_SANITIZE=thread
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -E Deep
    run_fuzz 20
    ;;
  fuzz)
    run_fuzz "${2:-60}"
    ;;
  *)
    echo "usage: $0 run|test|fuzz [seconds]" >&2
    exit 2
    ;;
esac
