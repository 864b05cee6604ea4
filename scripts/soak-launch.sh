# Sourced by scripts/soak.sh and scripts/cluster-soak.sh: the launcher both
# soaks share.
#
#   soak_launch NAME SCRIPT DEFAULT_CPUS [--build DIR] [options of SCRIPT]
#
# Takes --build (default build/release) to find zelmora-server and
# zelmora-sim ($SOAK_SERVER_BIN and $SOAK_SIM_BIN override them), adds
# --out with a new folder under /tmp when none is given, and runs the Python
# SCRIPT on cores $SOAK_CPUS (default DEFAULT_CPUS) at nice $SOAK_NICE
# (default 5), writing no bytecode cache into the source tree. Exits 2 when
# a program is not built.
soak_launch() {
  local name=$1 script=$2 cpus=$3
  shift 3
  local here build args=() out= i bin
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  build=$here/../build/release
  while [ $# -gt 0 ]; do
    case $1 in
      --build) build=$2; shift 2 ;;
      --build=*) build=${1#--build=}; shift ;;
      *) args+=("$1"); shift ;;
    esac
  done
  local server_bin=${SOAK_SERVER_BIN:-$build/src/server/zelmora-server}
  local sim_bin=${SOAK_SIM_BIN:-$build/src/tools/zelmora-sim}
  for bin in "$server_bin" "$sim_bin"; do
    [ -x "$bin" ] || { echo "$name: $bin is not built (build zelmora-server and zelmora-sim first)" >&2; exit 2; }
  done
  for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
      --out) out=${args[i + 1]} ;;
      --out=*) out=${args[i]#--out=} ;;
    esac
  done
  [ -n "$out" ] || args+=(--out "$(mktemp -d "/tmp/zelmora-$name.XXXXXX")")
  exec taskset -c "${SOAK_CPUS:-$cpus}" nice -n "${SOAK_NICE:-5}" \
    python3 -B "$here/$script" --server-bin "$server_bin" --sim-bin "$sim_bin" "${args[@]}"
}
