# Sourced by the main job's scripts: runs one stage and prints its line.
#   stage_line <name> <what it does> <command...>
# The line gives the stage, what it does and its time, or its exit status
# when it fails (and stage_logs, when set, where to look); the stage's own
# output goes wherever the command sends it. The command runs in a subshell
# with -e, and the status of a failed stage is returned. Call it as a
# command of its own (not under ||, && or if, where bash would run the
# stage without -e).
stage_line() {
  local name=$1 title=$2 start status seconds
  shift 2
  start=$(date +%s.%N)
  set +e
  (set -e; "$@")
  status=$?
  set -e
  seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  if [ "$status" -ne 0 ]; then
    printf '%-13s %-68s FAILED (exit %d) after %s s%s\n' "$name" "$title" "$status" "$seconds" \
      "${stage_logs:+: see the logs in $stage_logs}"
    return "$status"
  fi
  printf '%-13s %-68s %5s s\n' "$name" "$title" "$seconds"
}
