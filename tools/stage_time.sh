# Sourced by the build scripts: times the stages of a build.
#   stage_time NAME COMMAND...   runs COMMAND and prints (to stderr) how long it took,
#                                wall and CPU (user + system of everything it
#                                started), also to $KELM_STAGE_TIMES if set
#   stage_time_total NAME        the same line for everything since sourcing
# The CPU time is the steadier figure on a machine shared with other work.
# Returns the command's status, so set -e still stops at a failing stage;
# inside COMMAND (a shell function) set -e does not act: check each step.

# Sets _stage_user and _stage_sys to the children's user and system time so
# far in milliseconds. It must run in this shell, not a subshell: a subshell
# counts only its own children.
_stage_cpu_ms() {
  local file
  file=$(mktemp)
  times >"$file"
  local -a t
  { read -r _ && read -ra t; } <"$file"
  rm -f "$file"
  local ms=() part m s whole frac
  for part in "${t[@]}"; do          # e.g. "1m2.345s"
    m=${part%%m*}
    s=${part#*m}
    s=${s%s}
    whole=${s%[.,]*}
    frac=${s#*[.,]}
    [ "$frac" = "$s" ] && frac=0
    frac=${frac}000
    ms+=($((m * 60000 + 10#$whole * 1000 + 10#${frac:0:3})))
  done
  _stage_user=${ms[0]}
  _stage_sys=${ms[1]}
}

# Wall clock in milliseconds.
_stage_wall_ms() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local now=${EPOCHREALTIME/[.,]/}
    echo $((now / 1000))
  else
    echo $(($(date +%s) * 1000))
  fi
}

_stage_seconds() { printf '%d.%d' $(($1 / 1000)) $((($1 % 1000) / 100)); }

# _stage_line NAME WALL_MS USER_MS SYS_MS [STATUS]
_stage_line() {
  local line
  line=$(printf '%-28s wall %8s s   cpu %8s s (user %s s, sys %s s)%s' "$1" \
    "$(_stage_seconds "$2")" "$(_stage_seconds $(($3 + $4)))" \
    "$(_stage_seconds "$3")" "$(_stage_seconds "$4")" "${5:+   FAILED ($5)}")
  echo "time: $line" >&2
  [ -z "${KELM_STAGE_TIMES:-}" ] || echo "$line" >>"$KELM_STAGE_TIMES"
}

stage_time() {
  local name=$1
  shift
  local wall0 user0 sys0 wall1 user1 sys1 status=0
  wall0=$(_stage_wall_ms)
  _stage_cpu_ms
  user0=$_stage_user sys0=$_stage_sys
  "$@" || status=$?
  wall1=$(_stage_wall_ms)
  _stage_cpu_ms
  user1=$_stage_user sys1=$_stage_sys
  _stage_line "$name" $((wall1 - wall0)) $((user1 - user0)) $((sys1 - sys0)) \
    "$( ((status)) && echo "status $status")"
  return "$status"
}

_stage_start_wall=$(_stage_wall_ms)
_stage_cpu_ms
_stage_start_user=$_stage_user _stage_start_sys=$_stage_sys

stage_time_total() {
  local wall
  wall=$(_stage_wall_ms)
  _stage_cpu_ms
  _stage_line "$1" $((wall - _stage_start_wall)) $((_stage_user - _stage_start_user)) \
    $((_stage_sys - _stage_start_sys))
}
