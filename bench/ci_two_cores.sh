#!/usr/bin/env bash
# How long CI takes on a machine of two cores: clones the repository's
# committed state into a fresh folder and runs .ci/run there held to two
# cores, timing each of its steps (the sanitizer build and its tests, the
# optimised build and the main job, the clang build).
#
#   bench/ci_two_cores.sh [cold|warm] [CORES]
#
# warm (the default) uses the compiler cache as it is, as CI does right
# after a session on the same machine; cold uses an empty cache of its own,
# as on a fresh machine. CORES is the taskset list (default 0,1). The clone
# and its log stay in a temporary folder, whose name is printed.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-warm}"
cores="${2:-0,1}"
case "$mode" in cold | warm) ;; *)
  echo "usage: $0 [cold|warm] [CORES]" >&2
  exit 2
  ;;
esac

work="$(mktemp -d "${TMPDIR:-/tmp}/ci_two_cores.XXXXXX")"
git clone -q "$repo" "$work/clone"
if [ "$mode" = cold ]; then
  export CCACHE_DIR="$work/ccache"
fi
echo "ci_two_cores: $mode cache, cores $cores, in $work/clone (log: $work/ci.log)"
start=$(date +%s)
set +e
(cd "$work/clone" && taskset -c "$cores" bash .ci/run) >"$work/ci.log" 2>&1
status=$?
set -e
end=$(date +%s)
grep '^CI step:' "$work/ci.log" || true
grep -E '^(100% tests passed|[0-9]+% tests passed)|^Total Test time' "$work/ci.log" || true
echo "ci_two_cores: .ci/run ended with $status after $(((end - start) / 60)) min $(((end - start) % 60)) s"
exit $status
