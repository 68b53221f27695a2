#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each of them.
#
# Usage: scripts/fuzz.sh [SECONDS]          each target for SECONDS (default 60), one after the other,
#                                           growing its corpus in build-fuzz/corpus/<target>
#        scripts/fuzz.sh --smoke [SECONDS]  each target for SECONDS (default 5), two at a time, over its
#                                           seed corpus and the regression files of tests/data; fails on
#                                           any crash, hang or sanitizer report (what ./test runs)
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=false
if [ "${1:-}" = "--smoke" ]; then
    smoke=true
    shift
fi
seconds=${1:-$($smoke && echo 5 || echo 60)}

# A hang is an input that takes longer than this. The readers may take some seconds for an input that
# claims the most a format allows (an .xls sheet of 65536 by 256 cells), more on a busy machine.
unit_timeout=60
# The readers cap what a file may claim well below this.
rss_limit_mb=2048

# The regression inputs that each target must read without a fault, beside its seed corpus.
declare -A regressions=(
    [xls_fuzz]="tests/data/*.xls"
    [xlsx_fuzz]="tests/data/*.xlsx"
    [returned_mail_fuzz]="tests/data/mailbox/*.eml"
    [settings_fuzz]="tests/data/*.ini"
    [template_fuzz]="tests/data/*.klt"
    [project_file_fuzz]="tests/data/*.kly"
    [delimited_fuzz]="tests/data/*.csv"
)

# Leaks count (./test turns them off for the database engine's sake); the libraries' own leaks do not.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCORVANE_FUZZ=ON -DCORVANE_BUILD_UI=OFF >/dev/null
# Each tests/fuzz/NameFuzz.cpp is the target name_fuzz (as tests/fuzz/CMakeLists.txt names them).
mapfile -t targets < <(for f in tests/fuzz/*Fuzz.cpp; do
    basename "$f" .cpp | sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' | tr '[:upper:]' '[:lower:]'
done)
cmake --build build-fuzz -j2 --target "${targets[@]}"

# Runs target $1 for $seconds over the corpus folders that follow, with its dictionary when it has one
# (tests/fuzz/<target>.dict); its log goes to build-fuzz/$1.log.
run() {
    local t=$1
    shift
    local dict=()
    [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
    "build-fuzz/bin/$t" -max_total_time="$seconds" -timeout="$unit_timeout" -rss_limit_mb="$rss_limit_mb" \
        -print_final_stats=1 "${dict[@]}" "$@" >"build-fuzz/$t.log" 2>&1
}

if ! $smoke; then
    for t in "${targets[@]}"; do
        mkdir -p "build-fuzz/corpus/$t"
        echo "== $t"
        seeds=()
        [ -d "tests/fuzz/corpus/$t" ] && seeds+=("tests/fuzz/corpus/$t")
        run "$t" "build-fuzz/corpus/$t" "${seeds[@]}" || { tail -n 60 "build-fuzz/$t.log"; exit 1; }
        grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/$t.log" || true
    done
    exit 0
fi

# The smoke run starts from the seeds and the regression files each time; what it finds on the way is
# written to a scratch folder, never into the source tree.
pids=()
names=()
failed=()
wait_one() {
    if ! wait "${pids[0]}"; then
        failed+=("${names[0]}")
    fi
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
}
for t in "${targets[@]}"; do
    scratch="build-fuzz/smoke/$t"
    rm -rf "$scratch"
    mkdir -p "$scratch"
    pattern=${regressions[$t]:-}
    if [ -n "$pattern" ]; then
        for f in $pattern; do
            [ -f "$f" ] && cp "$f" "$scratch/"
        done
    fi
    seeds=()
    [ -d "tests/fuzz/corpus/$t" ] && seeds+=("tests/fuzz/corpus/$t")
    run "$t" -artifact_prefix="build-fuzz/smoke/$t-" "$scratch" "${seeds[@]}" &
    pids+=($!)
    names+=("$t")
    [ ${#pids[@]} -lt 2 ] || wait_one
done
while [ ${#pids[@]} -gt 0 ]; do
    wait_one
done
for t in "${failed[@]}"; do
    echo "== $t failed:"
    tail -n 60 "build-fuzz/$t.log"
done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "fuzz smoke run: ${#targets[@]} targets, $seconds s each, no fault"
