# Sourced by run-under-wine, inside its network namespace, with $bin (the Windows executables)
# and $work (a scratch directory) set. The responder plays two devices with the shipping
# defaults; the scanner, with its own defaults, must list both, each with the interface that its
# answer arrived on; an interrupt then stops each of them with exit status 0. Every wait has a
# deadline. The tools write text lines the Windows way, ending in CR LF.

# Waits for process $1 to end, at most $2 seconds; its exit status, or 124 when it had to be
# killed.
wait_for_exit() {
  local pid=$1 seconds=$2
  # The watchdog ends its own sleep when it is stopped: a sleep left behind would hold this
  # script's output open until it ran out.
  (
    trap 'kill "${sleeper:-}" 2>/dev/null; exit 0' TERM
    sleep "$seconds" &
    sleeper=$!
    wait "$sleeper" && kill -KILL "$pid" 2>/dev/null
  ) &
  local watchdog=$!
  wait "$pid"
  local status=$?
  if kill "$watchdog" 2>/dev/null; then
    wait "$watchdog" 2>/dev/null
    return $status
  fi
  return 124
}

run_tools_end_to_end() {
  local out=$work/tools line status ok=0
  mkdir -p "$out" && mkfifo "$out/responder.out" "$out/scan.out" || return 1

  wine "$bin/orvdsc-responder.exe" --device 'port=8080&scheme=https&descr=Lab%20printer' \
    --device 'port=80&class=camera' >"$out/responder.out" 2>"$out/responder.err" &
  local responder=$!
  local responder_out
  exec {responder_out}<"$out/responder.out"
  read -r -t 60 -u "$responder_out" line
  if [[ ${line%$'\r'} != "ready port=1176 devices=2" ]]; then
    echo "the responder did not report itself ready on port 1176: '$line'"
    cat "$out/responder.err"
    kill -KILL "$responder" 2>/dev/null
    return 1
  fi

  wine "$bin/orvdsc-scan.exe" --json >"$out/scan.out" 2>"$out/scan.err" &
  local scanner=$!
  local scan_out
  exec {scan_out}<"$out/scan.out"
  local printer=0 camera=0 deadline=$((SECONDS + 60))
  while [[ $printer$camera != 11 ]] && ((SECONDS < deadline)); do
    read -r -t $((deadline - SECONDS)) -u "$scan_out" line || break
    line=${line%$'\r'}
    echo "  $line"
    case $line in
      '{"event":"added","source":"orvp","address":"127.0.0.1","port":8080,"url":"https://127.0.0.1:8080/","interface":"'*'","attributes":[["port","8080"],["scheme","https"],["descr","Lab printer"],["_dp_vers","1"]]}')
        printer=1 ;;
      '{"event":"added","source":"orvp","address":"127.0.0.1","port":80,"url":"http://127.0.0.1/","interface":"'*'","attributes":[["port","80"],["class","camera"],["_dp_vers","1"]]}')
        camera=1 ;;
    esac
  done
  if [[ $printer$camera == 11 ]]; then
    echo "ok: the scanner listed both devices"
  else
    echo "the scanner did not list both devices within 60 s (printer $printer, camera $camera)"
    cat "$out/scan.err"
    ok=1
  fi

  kill -INT "$scanner"
  wait_for_exit "$scanner" 20
  status=$?
  if [[ $status -eq 0 ]]; then
    echo "ok: the scanner stopped on an interrupt with 0"
  else
    echo "the scanner ended with $status after an interrupt"
    ok=1
  fi

  kill -INT "$responder"
  wait_for_exit "$responder" 20
  status=$?
  if [[ $status -eq 0 ]] && grep -Eq '^orvdsc-responder: [1-9][0-9]* queries, [1-9][0-9]* answers sent' \
    "$out/responder.err"; then
    echo "ok: the responder stopped on an interrupt with 0: $(cat "$out/responder.err")"
  else
    echo "the responder ended with $status after an interrupt: $(cat "$out/responder.err")"
    ok=1
  fi
  exec {scan_out}<&- {responder_out}<&-
  return $ok
}
