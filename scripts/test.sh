#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the C locale,
# once in a German one; checks the Debian package; kills the configuration
# and script writers 50 times (scripts/soak.sh); runs the program under three
# movers at once for 20 s (scripts/soak-movers.sh); builds the tests with
# AddressSanitizer + UndefinedBehaviorSanitizer and runs them all, and with
# ThreadSanitizer and runs the multi-threaded ones; then the fuzz targets for
# a short while. Each stage's time is printed at the end (docs/testing.md
# has the figures). KELMARIND_SANITIZERS=0 leaves the sanitizer stages out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KELMARIND_BUILD:-$root/build}"

timings=()
stage() {
  local name="$1"; shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  timings+=("$(printf '%-44s %5d s' "$name" $((SECONDS - start)))")
}

# The tests that run with the sanitizers: every test binary, but no program
# or benchmark that is not needed by one.
test_targets=(config_tests sceneobjects_tests model_tests link_tests scene_tests input_tests
              recorder_tests net_tests plots_tests dialogs_tests settings_dialogs_tests dialogs_frame_tests app_tests display_tests
              tools_tests)
# ThreadSanitizer: the tests where threads move the platform at once (three
# movers on one link, a playback with moves from the user-interface thread,
# Stop and the end of the program during a playback, the network's thread
# with moves from the test's). The Qt-based tests stay
# out: Qt's own mutexes and queued calls work on futexes that ThreadSanitizer
# cannot see, so every hand-over to the user-interface thread would be
# reported as a race. Of the application's tests only those whose threads
# meet no Qt hand-over run: the window registry and the view's recorder,
# asked by workers while the shutdown takes them away.
tsan_targets=(model_tests link_tests recorder_tests net_tests app_tests)
tsan_runs=(
  "tests/model/model_tests"
  "tests/link/link_tests"
  "tests/recorder/recorder_tests"
  "tests/net/net_tests"
  "tests/app/app_tests --gtest_filter=NamedWindows.*:ChildViewTest.TheRecorderIsTakenAwayWhileAnotherThreadAsks"
)

sanitizer_build() {
  local dir="$1" sanitize="$2"; shift 2
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMARIND_SANITIZE="$sanitize" \
    -DKELMARIND_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target "$@"
}

asan_tests() {
  sanitizer_build "$root/build-asan" address,undefined "${test_targets[@]}"
  (cd "$root/build-asan" && \
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LC_ALL=C.UTF-8 ctest --output-on-failure --timeout 900)
}

tsan_tests() {
  sanitizer_build "$root/build-tsan" thread "${tsan_targets[@]}"
  local run failed=0
  for run in "${tsan_runs[@]}"; do
    echo "-- $run"
    # shellcheck disable=SC2086 # the run is a command line
    (cd "$root/build-tsan" && \
      TSAN_OPTIONS="suppressions=$root/scripts/sanitizers/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1" \
      LC_ALL=C.UTF-8 timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" ./$run --gtest_brief=1) || failed=1
  done
  return "$failed"
}

stage "setup" bash "$root/scripts/setup.sh"
stage "build" bash "$root/scripts/build.sh"
cd "$build"
stage "tests (C locale)" env LC_ALL=C.UTF-8 ctest --output-on-failure --timeout 600
stage "tests (de_DE.UTF-8)" env LC_ALL=de_DE.UTF-8 ctest --output-on-failure --timeout 600
stage "package check" bash "$root/scripts/package.sh" --check
stage "crash safety (50 kills, full disk)" bash "$root/scripts/soak.sh" 50
stage "three movers at once (20 s)" bash "$root/scripts/soak-movers.sh" 20
if [ "${KELMARIND_SANITIZERS:-1}" != 0 ]; then
  stage "AddressSanitizer + UBSan: build and all tests" asan_tests
  stage "ThreadSanitizer: build and threaded tests" tsan_tests
fi
# The fuzz stage has a fixed 180 s, shared by the targets; KELMARIND_FUZZ_SECONDS
# gives each target that many seconds instead.
if [ -n "${KELMARIND_FUZZ_SECONDS:-}" ]; then
  stage "fuzzing ($KELMARIND_FUZZ_SECONDS s per target)" bash "$root/scripts/fuzz.sh" "$KELMARIND_FUZZ_SECONDS"
else
  stage "fuzzing (180 s in all)" bash "$root/scripts/fuzz.sh" --total 180
fi

echo "== time per stage"
printf '%s\n' "${timings[@]}"
