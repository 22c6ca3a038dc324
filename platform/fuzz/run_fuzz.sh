#!/usr/bin/env bash
# Runs one platform fuzzer for a bounded time (default 60 s) or number of
# runs, starting from its seed corpus; new inputs go to a scratch corpus that
# is removed afterwards, crash inputs to the current folder.
#   run_fuzz.sh [-t seconds] [-r runs] path/to/fuzzer corpus-folder
set -euo pipefail
seconds=60
runs=""
while getopts "t:r:" option; do
  case "$option" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    *) echo "usage: $0 [-t seconds] [-r runs] fuzzer corpus" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
fuzzer="${1:?usage: $0 [-t seconds] [-r runs] fuzzer corpus}"
corpus="${2:?usage: $0 [-t seconds] [-r runs] fuzzer corpus}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
limits=(-max_total_time="$seconds")
if [ -n "$runs" ]; then limits+=(-runs="$runs"); fi
"$fuzzer" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
  -artifact_prefix="./$(basename "$fuzzer")_" -print_final_stats=1 "$scratch" "$corpus"
