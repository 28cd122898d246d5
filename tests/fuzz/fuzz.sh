#!/usr/bin/env bash
# Runs the fuzz targets of a build made with -DVX_FUZZ=ON (CXX=clang++).
#
#   tests/fuzz/fuzz.sh BUILD check               each target a fixed number of runs over
#                                                its seeds and regression inputs (test.sh)
#   tests/fuzz/fuzz.sh BUILD campaign SECONDS [TARGET ...]
#                                                each target for SECONDS, all at once, one
#                                                process each; then the figures
#
# Seeds are in tests/fuzz/corpus/TARGET (made by seeds.sh), the inputs of faults found
# and mended in tests/fuzz/regress/TARGET. A campaign grows its corpus in
# BUILD/fuzz/work/TARGET and writes what it finds to BUILD/fuzz/found/TARGET/; nothing
# under tests/ is written.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
mode="${2:?check or campaign}"
bin="$build/fuzz"
all=(image keys ini savestate hostargs)

# Options of each target: the input size, the runs of a check, and the standard streams
# closed where the target's own refusals would flood them.
opts() {
    case $1 in
    image)    echo "-max_len=16384" ;;
    hostargs) echo "-max_len=1024 -close_fd_mask=3" ;;
    *)        echo "-max_len=4096" ;;
    esac
}
checkruns() {
    case $1 in
    image)         echo 150 ;;
    ini|savestate) echo 1000 ;;
    *)             echo 5000 ;;
    esac
}
inputs() {
    local d
    for d in "$here/corpus/$1" "$here/regress/$1"; do
        [ -d "$d" ] && echo "$d"
    done
}

if [ "$mode" = check ]; then
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    pids=()
    for t in "${all[@]}"; do
        mkdir -p "$tmp/$t"
        # shellcheck disable=SC2046
        "$bin/${t}_fuzz" $(opts "$t") -runs="$(checkruns "$t")" -seed=1 -timeout=60 \
            -rss_limit_mb=4096 -artifact_prefix="$tmp/$t/" "$tmp/$t" $(inputs "$t") \
            >"$tmp/$t.log" 2>&1 &
        pids+=($!)
    done
    rc=0
    for i in "${!all[@]}"; do
        t=${all[$i]}
        if wait "${pids[$i]}"; then
            echo "fuzz $t: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$tmp/$t.log" | tail -1)"
        else
            rc=1
            echo "fuzz $t: FAILED"
            tail -60 "$tmp/$t.log"
        fi
    done
    exit $rc
fi

[ "$mode" = campaign ] || { echo "usage: $0 BUILD check | campaign SECONDS [TARGET ...]" >&2; exit 2; }
secs="${3:?seconds}"
shift 3
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$bin/work/$t" "$bin/found/$t"
    # shellcheck disable=SC2046
    # Fork mode: a finding is written out and the campaign goes on. The image target, by
    # far the slowest a run, takes three processes.
    jobs=1
    [ "$t" = image ] && jobs=3
    "$bin/${t}_fuzz" $(opts "$t") -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 \
        -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -artifact_prefix="$bin/found/$t/" \
        "$bin/work/$t" $(inputs "$t") >"$bin/$t.log" 2>&1 &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
printf '%-10s %12s %8s %8s %9s\n' target executions cov ft findings
for t in "${targets[@]}"; do
    # the last "#EXECS: cov: C ft: F ..." line of the fork mode
    last="$(grep -E '^#[0-9]+: cov:' "$bin/$t.log" | tail -1)"
    execs="$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    found="$(find "$bin/found/$t" -type f | wc -l)"
    printf '%-10s %12s %8s %8s %9s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
