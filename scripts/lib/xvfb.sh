# A private Xvfb for the checks; sourced, not run.
#
#   start_xvfb [WxHxD]   starts one on a display it picks itself, waits until
#                        it accepts connections and sets XVFB_DISPLAY and
#                        XVFB_PID; status 1 (and a message) when it does not
#   stop_xvfb            stops it
#
# The server runs with -noreset: without it the server resets whenever its
# last client disconnects, and a short-lived client (xdotool, xwininfo)
# leaving while the calculator is still connecting drops the calculator.
XVFB_DISPLAY=""
XVFB_PID=""

start_xvfb() {
  local screen=${1:-800x900x24} number
  number=$(mktemp)
  # -displayfd: Xvfb writes the display number it took once it listens.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>"$number" >/dev/null 2>&1 &
  XVFB_PID=$!
  local deadline=$((SECONDS + 20))
  while [ ! -s "$number" ] && kill -0 "$XVFB_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  if [ -s "$number" ]; then
    XVFB_DISPLAY=:$(head -1 "$number")
  fi
  rm -f "$number"
  # Ready means a client can connect.
  while [ -n "$XVFB_DISPLAY" ] && ! DISPLAY=$XVFB_DISPLAY xdpyinfo >/dev/null 2>&1; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      XVFB_DISPLAY=""
    else
      sleep 0.05
    fi
  done
  if [ -z "$XVFB_DISPLAY" ]; then
    echo "Xvfb did not start or accepts no connection" >&2
    stop_xvfb
    return 1
  fi
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  XVFB_PID=""
  XVFB_DISPLAY=""
}
