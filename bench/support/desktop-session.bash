# Sourced by the desktop benchmarks: a private X display with a tray, the
# demo station, the player's program folders and CPU readings from /proc.
# Needs: bin (the build's bin folder). Sets: scratch, DISPLAY, url, xserver.
[[ -x $bin/davozazu && -x $bin/davozazu-demo-station ]] ||
  { echo "${0##*/}: no player in $bin (build the davozazu and davozazu-demo-station targets)" >&2; exit 1; }
for tool in Xvfb trayer curl; do
  command -v "$tool" >/dev/null || { echo "${0##*/}: $tool is missing (apt-get install ${tool,,})" >&2; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
start() { "$@" & pids+=($!); }

start Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$scratch/display" 2>/dev/null
xserver=${pids[-1]}
for _ in $(seq 200); do [[ -s $scratch/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$scratch/display")"
start trayer --edge bottom --align right --widthtype pixel --width 64 --height 24 >/dev/null 2>&1

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config
mkdir -m 700 -p "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
start "$bin/davozazu-demo-station" "$port" >/dev/null 2>&1
url=http://127.0.0.1:$port/dsl
for _ in $(seq 600); do curl -s -o /dev/null --max-time 1 -r 0-0 "$url" && break; sleep 0.1; done

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null QT_QPA_PLATFORM=xcb
tick=$(getconf CLK_TCK)

# User + system CPU of a process in clock ticks.
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Resident memory of a process in kB.
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# CPU of pid and of the X server over SECONDS_MEASURED; prints
# "<pid %> <X server %>" as shares of one core.
cpu_share() {
  local pid=$1 seconds=$2
  local p0 x0 p1 x1
  p0=$(cpu "$pid"); x0=$(cpu "$xserver")
  sleep "$seconds"
  p1=$(cpu "$pid"); x1=$(cpu "$xserver")
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$tick" -v s="$seconds" \
    'BEGIN { printf "%.2f %.2f\n", 100 * p / hz / s, 100 * x / hz / s }'
}

# The player as a user starts it: a program folder of its own with the
# standard skin, playing the demo station at once. player VISU ZEIGE_START
player() {
  local home=$scratch/home-$1-$2
  mkdir -p "$home"
  cp -r "$bin/skins" "$home/"
  printf '[Programm]\r\nSkin=standard\r\nVisu=%s\r\nZeige_Start=%s\r\nStream_Auto_Play=0\r\nPlayKlick=0\r\n' "$1" "$2" >"$home/kvconfig.ini"
  printf '[Stream]\r\nDSL=%s\r\nModem=%s\r\n' "$url" "$url" >"$home/kvurls.ini"
  DAVOZAZU_HOME=$home exec "$bin/davozazu"
}
