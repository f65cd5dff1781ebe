#!/usr/bin/env bash
# Runs "tessellor-cli verify" on every Model Checking Contest instance of a folder, for all 13
# examinations, and compares the answers with the agreed ones.
#
#   scripts/mcc-check.sh [-j JOBS] [-m MB] [-o KEEP] [DIR] [LIMIT]
#
# DIR holds the instances as NAME.tgz (default: ../shared/mcc/inputs beside the repository); the
# agreed answers are read from the folder "oracle" beside DIR. LIMIT is the time limit of one
# examination in seconds (default 30). Each run takes one thread; JOBS runs go side by side
# (default: the number of cores), each with MB megabytes (default: half the memory, shared out).
# -o keeps the answers in the folder KEEP. Prints, per examination, the formulas with an agreed
# answer (those marked "?" have none and are left out), how many were answered and how many of those were wrong, then the wrong answers.
# Set TESSELLOR_CLI to choose the tool (default: build/dev/cli/tessellor-cli).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
megabytes=""
keep=""
while getopts "j:m:o:" option; do
    case $option in
    j) jobs=$OPTARG ;;
    m) megabytes=$OPTARG ;;
    o) keep=$OPTARG ;;
    *) echo "usage: $0 [-j JOBS] [-m MB] [-o KEEP] [DIR] [LIMIT]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
inputs=${1:-$root/../shared/mcc/inputs}
limit=${2:-30}
oracle=$(cd "$inputs/.." && pwd)/oracle
tool=${TESSELLOR_CLI:-$root/build/dev/cli/tessellor-cli}
[ -x "$tool" ] || { echo "mcc-check: no tool at $tool (build tessellor-cli or set TESSELLOR_CLI)" >&2; exit 1; }
[ -d "$oracle" ] || { echo "mcc-check: no oracle folder at $oracle" >&2; exit 1; }
if [ -z "$megabytes" ]; then
    total=$(awk '/MemTotal/ { print int($2 / 1024) }' /proc/meminfo)
    megabytes=$((total / 2 / jobs))
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/nets" "$work/answers"

examinations="ReachabilityCardinality:RC ReachabilityFireability:RF UpperBounds:UB CTLCardinality:CTLC
CTLFireability:CTLF LTLCardinality:LTLC LTLFireability:LTLF ReachabilityDeadlock:RD OneSafe:OS
QuasiLiveness:QL StableMarking:SM Liveness:L StateSpace:SS"

for archive in "$inputs"/*.tgz; do
    tar -xzf "$archive" -C "$work/nets"
done

# One line per run: instance, examination, short kind.
for instance in "$work"/nets/*/; do
    name=$(basename "$instance")
    for pair in $examinations; do
        echo "$name ${pair%%:*} ${pair##*:}"
    done
done >"$work/runs"

export tool limit megabytes work
# A run that outlives its limit by far is stopped; it then has no answers.
xargs -P "$jobs" -L 1 sh -c '
    timeout -k 5 $((limit * 2 + 30)) "$tool" verify "$work/nets/$0" --examination "$1" --time-limit "$limit" \
        --threads 1 --max-memory "$megabytes" >"$work/answers/$0-$2.out" 2>"$work/answers/$0-$2.err" ||
        echo "$0 $1 exit $?" >>"$work/failures"
' <"$work/runs"

[ -n "$keep" ] && mkdir -p "$keep" && cp "$work"/answers/*.out "$keep"/

# Compares answer files with the oracle: both give "FORMULA id value" or "STATE_SPACE item value".
while read -r name examination kind; do
    expected="$oracle/$name-$kind.out"
    [ -f "$expected" ] || continue
    awk -v exam="$examination" -v run="$name" '
        FNR == NR { if ($1 == "FORMULA" || $1 == "STATE_SPACE") got[$2] = $3; next }
        # A formula without an agreed answer ("?") is not counted.
        ($1 == "FORMULA" || $1 == "STATE_SPACE") && $3 != "?" {
            answer = ($2 in got) ? got[$2] : "CANNOT_COMPUTE"
            status = answer == "CANNOT_COMPUTE" ? "open" : (answer == $3 ? "right" : "wrong")
            print exam, status, run, $2, answer, $3
        }' "$work/answers/$name-$kind.out" "$expected"
done <"$work/runs" >"$work/results"

awk -v order="$(echo $examinations | tr ' ' '\n' | cut -d: -f1 | tr '\n' ' ')" '
    { formulas[$1]++; if ($2 != "open") answered[$1]++; if ($2 == "wrong") wrong[$1]++ }
    END {
        printf "%-24s %9s %9s %6s %8s\n", "examination", "formulas", "answered", "wrong", "share"
        n = split(order, names, " ")
        for (i = 1; i <= n; i++) {
            e = names[i]
            if (!(e in formulas)) continue
            printf "%-24s %9d %9d %6d %7.1f%%\n", e, formulas[e], answered[e], wrong[e], 100 * answered[e] / formulas[e]
            all += formulas[e]; done += answered[e]; bad += wrong[e]
        }
        printf "%-24s %9d %9d %6d %7.1f%%\n", "total", all, done, bad, all ? 100 * done / all : 0
    }' "$work/results"

if grep -q " wrong " "$work/results"; then
    echo
    echo "wrong answers (examination, instance, formula, ours, agreed):"
    grep " wrong " "$work/results" | awk '{ print $1, $3, $4, $5, $6 }'
fi
if [ -s "$work/failures" ]; then
    echo
    echo "runs that failed or were stopped:"
    cat "$work/failures"
fi
