#!/usr/bin/env bash
# Whether what the presenters send after the first frame leaves exactly the frame on real
# terminals: each terminal, under a virtual X server of its own, is shown a run of frames as the
# presenter sends them (build/frame_replay), and another the run's last frame sent whole; the two
# screenshots, taken after the window was drawn again from what the terminal keeps, must not differ
# by a pixel. xterm is also shown the strips it does not get: it keeps 16 images only, and the
# picture falls apart. Needs xvfb, xdotool, imagemagick and the terminals; not part of the tests.
# REPLAY_QUESTIONS=BYTES asks the device attributes among the pieces and kitty chunks, as the
# program does over a link that queues.
#   scripts/presenter-exactness.sh [build] [frames]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
frames=${2:-400}
out=${SCREENSHOTS:-$PWD/screenshots}
mkdir -p "$out"
replay=$build/frame_replay
failed=$(mktemp)  # the checks run side by side; each names itself here when it fails
trap 'rm -f "$failed"' EXIT

# Shows `mode` with `frames` frames (or the last only) in the terminal command given, on `display`.
shoot() {
  local display=$1 name=$2 mode=$3 last=$4
  shift 4
  Xvfb "$display" -screen 0 1100x800x24 >/dev/null 2>&1 &
  local server=$!
  sleep 1
  DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 "$@" "$replay" "$mode" "$frames" $last >/dev/null 2>&1 &
  local terminal=$!
  sleep "${WAIT:-25}"
  # The window drawn again from what the terminal keeps, not from what it drew before.
  local window
  for window in $(DISPLAY=$display xdotool search --name . 2>/dev/null); do
    DISPLAY=$display xdotool windowunmap --sync "$window" windowmap --sync "$window" 2>/dev/null
  done
  sleep 3
  DISPLAY=$display import -window root "$out/$name.png"
  kill "$terminal" "$server" 2>/dev/null
  wait "$terminal" "$server" 2>/dev/null
}

check() {
  local name=$1 mode=$2 a=$3 b=$4 expect=same
  shift 4
  [ "$name" = xterm-sixel-strips ] && expect=different
  case $name in ${ONLY:-*}) ;; *) return ;; esac
  shoot "$a" "$name-run" "$mode" "" "$@" &
  shoot "$b" "$name-whole" "$mode" last "$@" &
  wait
  local differ
  differ=$(compare -metric AE "$out/$name-run.png" "$out/$name-whole.png" "$out/$name-diff.png" 2>&1)
  echo "$name: $differ pixels differ (want $expect)"
  if [ "$expect" = same ] && [ "$differ" != 0 ]; then echo "$name" >> "$failed"; fi
}

xterm=(xterm -ti vt340 -geometry 100x32 -xrm 'XTerm*decGraphicsID: vt340' -xrm 'XTerm*numColorRegisters: 256' -e)
check xterm-sixel-whole sixel-whole :81 :82 "${xterm[@]}" &
check xterm-sixel-strips sixel :83 :84 "${xterm[@]}" &
check mlterm-sixel-strips sixel :85 :86 mlterm --geometry 100x32 -e &
check kitty-edits kitty :87 :88 kitty --config NONE -o font_size=11 -o initial_window_width=900 \
  -o initial_window_height=700 &
wait
[ ! -s "$failed" ]
