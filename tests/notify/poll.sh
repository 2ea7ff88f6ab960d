# Sourced by the desktop test scripts.
# wait_for TENTHS COMMAND...: polls COMMAND until it succeeds, for up to TENTHS tenths of a second.
wait_for() {
  local tries=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && return 1
    sleep 0.1
  done
}
