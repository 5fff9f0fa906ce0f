#!/usr/bin/env bash
# ./build.sh run   builds the Release engine and starts it on standard input/output
# ./build.sh test  builds Release and sanitizer builds and runs the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

install_missing() {
  local missing=()
  for pkg in cmake ninja-build g++ libgtest-dev; do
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

case "${1:-}" in
  run)
    install_missing
    configure_and_build build/release -DQUILL_TESTS=OFF
    exec build/release/Quillmane
    ;;
  test)
    install_missing
    configure_and_build build/release
    ctest --test-dir build/release --output-on-failure -j "$jobs"
    # The sanitizer builds skip the long Deep tests, which the Release run has covered.
    configure_and_build build/asan -DQUILL_SANITIZE=address
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build/asan --output-on-failure -j "$jobs" -E Deep
    configure_and_build build/tsan -DQUILL_SANITIZE=thread
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" -E Deep
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
