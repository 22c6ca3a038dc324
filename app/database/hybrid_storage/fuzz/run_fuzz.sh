#!/usr/bin/env bash
# Runs the selector fuzzer for a bounded time (default 60 s) or number of
# runs from the seed corpus; new inputs go to a scratch corpus removed
# afterwards, crash inputs to the current folder.
#   run_fuzz.sh [-t seconds] [-r runs] path/to/selector_fuzzer
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds=60
runs=""
while getopts "t:r:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    *) echo "usage: $0 [-t seconds] [-r runs] fuzzer" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
fuzzer="${1:?usage: $0 [-t seconds] [-r runs] fuzzer}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
limits=(-max_total_time="$seconds")
if [ -n "$runs" ]; then limits+=(-runs="$runs"); fi
"$fuzzer" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix=./selector_fuzz_ -print_final_stats=1 "$scratch" "$here/corpus"
