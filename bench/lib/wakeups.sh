# Wake-ups of a running process, read from /proc: every context switch of a thread (voluntary and
# not) is one time it ran again. Threads are picked by the name they gave themselves.

# Sum of the context switches of the process PID's threads; with NAMES (a regular expression on the
# thread's name, e.g. '^(kvn-tick|kvn-link)$') only of the threads so named.
context_switches() {
  local pid=$1 names=${2:-} total=0 task comm count
  for task in /proc/"$pid"/task/*; do
    if [ -n "$names" ]; then
      comm=$(cat "$task/comm" 2>/dev/null) || continue
      [[ $comm =~ $names ]] || continue
    fi
    count=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {sum += $2} END {print sum + 0}' \
      "$task/status" 2>/dev/null) || continue
    total=$((total + count))
  done
  echo "$total"
}

# CPU time of the process PID so far, in seconds.
cpu_seconds() {
  sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($12 + $13) / hz}'
}

# CPU time of the process PID's live threads so far, in nanoseconds, from the scheduler's own
# account: finer than cpu_seconds' clock ticks of 10 ms, which are a fair part of a share under
# 0.5 % of a core over half a minute. Threads gone before the call are not counted.
cpu_nanoseconds() {
  local total=0 task run
  for task in /proc/"$1"/task/*; do
    read -r run _ <"$task/schedstat" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}
