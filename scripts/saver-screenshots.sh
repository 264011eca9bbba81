#!/usr/bin/env bash
# A check by eye of the saver's pictures in real terminals: xterm as a VT340 (sixels), mlterm
# (sixels) and kitty (kitty graphics), each under its own virtual X server. For each effect given
# (hot keys, default "/ , c") it runs the effect for a while, then takes a screenshot; then one after
# F1 (the title panel), one after the window changed size, and one of the menu after the saver.
# Needs xvfb, xdotool, imagemagick and the terminals; not part of the tests.
#   scripts/saver-screenshots.sh [build] [seconds per effect] [effects...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-30}
shift $(( $# > 2 ? 2 : $# ))
effects=("$@")
[ ${#effects[@]} -gt 0 ] || effects=("/" "," "c")
out=${SCREENSHOTS:-$PWD/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A menu root with the current login registered, so the menu comes up at once.
login=$(id -un | tr '[:lower:]' '[:upper:]' | cut -c1-8)
root="$work/root"
mkdir -p "$root"
printf '%s\r\n' "$login" > "$root/userlist.mnu"
{ printf 'Say hello\r\n\r\necho hello\r\n'; for _ in $(seq 2 26); do printf '\r\n\r\n\r\n'; done
  for c in 7 7 7 0 0 7; do printf ' %s \r\n' "$c"; done; } > "$root/$login.MNU"

shot() { DISPLAY=$1 import -window root "$out/$2.png"; }

run() {
  local name=$1 display=$2
  shift 2
  Xvfb "$display" -screen 0 1100x800x24 >/dev/null 2>&1 &
  local server=$!
  sleep 1
  (cd "$root" && exec env DISPLAY="$display" CORDO_NETWORK="$build/network" CORDO_CONNECTION=1 CORDO_AUDIO=none CORDO_GRAPHICS=auto \
    LIBGL_ALWAYS_SOFTWARE=1 "$@") >/dev/null 2>&1 &
  local terminal=$!
  # run goes in the background, a shell of its own: whatever ends it takes its server along.
  trap 'kill "$terminal" "$server" 2>/dev/null' EXIT
  sleep 3
  # No window manager: keys go to the window under the pointer.
  local window
  window=$(DISPLAY=$display xdotool search --name . | tail -1)
  DISPLAY=$display xdotool mousemove 300 300
  key() { DISPLAY=$display xdotool key "$@"; }
  key space
  sleep 1
  for e in "${effects[@]}"; do
    DISPLAY=$display xdotool type "$e"
    sleep "$seconds"
    shot "$display" "$name-effect-$(printf '%s' "$e" | od -An -tx1 | tr -d ' ')"
  done
  key F1
  sleep 2
  shot "$display" "$name-after-F1"
  DISPLAY=$display xdotool windowsize "$window" 900 650
  sleep 3
  shot "$display" "$name-after-resize"
  DISPLAY=$display xdotool type "w"
  sleep 2
  shot "$display" "$name-menu"
}

run xterm-vt340 :91 xterm -ti vt340 -geometry 100x32 -xrm 'XTerm*decGraphicsID: vt340' \
  -xrm 'XTerm*numColorRegisters: 256' -e "$build/corridor" &
run mlterm :92 mlterm --geometry 100x32 -e "$build/corridor" &
run kitty :93 kitty --config NONE -o font_size=11 -o initial_window_width=900 -o initial_window_height=700 \
  "$build/corridor" &
wait
echo "screenshots in $out"
