#!/usr/bin/env bash
# Whole-process CPU share of the real game on one screen, under Xvfb.
#
# Usage: bench/cpu_share.sh [--screen login|menu|run] [--size WxH] [--seconds N]
#                           [--settle N] [--build DIR] [--shot FILE.png] [--threads]
#
#   --screen   where to measure (default menu):
#                login  the login screen, right after start-up;
#                menu   the main menu: a fresh account is created and signed in on the login
#                       screen by typing into it (xdotool), as a player would;
#                run    a single-player run on the first map (wave 1, the bots chasing the
#                       player), with the fire button held down. Standing still, the player
#                       dies some 15 s in: keep --settle + --seconds below that (the script
#                       warns when the run ended during the measurement).
#   --size     the Xvfb screen (default 900x700). The game starts fullscreen (its default),
#              which under Xvfb without a window manager is the whole screen.
#   --seconds  length of the measurement (default 5); --settle: wait before it (default 2).
#   --build    the build folder holding src/kelvaro and server/kelvaro-server
#              (default build/release).
#   --shot     saves a screenshot at the end of the measurement, to check the screen.
#   --threads  also prints the CPU share of every thread that used any.
#
# The game runs in a temporary folder with the assets copied in, against a kelvaro-server
# started on 127.0.0.1 with an ephemeral port and its own data folder (as scripts/run does).
# The CPU share is utime+stime from /proc/PID/stat over the measurement, as a percentage of one
# core. Frames are counted by a small LD_PRELOAD shim around SDL_UpdateWindowSurface
# (presents/s) and SDL_PollEvent (a main-loop pass ends its event drain with one empty poll:
# passes/s). A pass presents one frame. Environment variables such as
# SDL_FRAMEBUFFER_ACCELERATION=1 pass through to the game, so presentation paths can be
# compared. Needs Xvfb, xdotool, ImageMagick's import, python3 and a C compiler.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
screen_name=menu
size=900x700
seconds=5
settle=2
build="$repo/build/release"
shot=""
per_thread=0

while [[ $# -gt 0 ]]; do
    case "$1" in
        --screen) screen_name="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --settle) settle="$2"; shift 2 ;;
        --build) build="$(cd "$2" && pwd)"; shift 2 ;;
        --shot) shot="$(realpath -m "$2")"; shift 2 ;;
        --threads) per_thread=1; shift ;;
        -h|--help) sed -n '2,30p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
case "$screen_name" in login|menu|run) ;; *) echo "--screen login|menu|run" >&2; exit 2 ;; esac
if [[ ! "$size" =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "--size wants WxH" >&2
    exit 2
fi
width="${BASH_REMATCH[1]}"
height="${BASH_REMATCH[2]}"
game="$build/src/kelvaro"
server="$build/server/kelvaro-server"
for program in "$game" "$server"; do
    [[ -x "$program" ]] || { echo "missing $program (cmake --build --preset release)" >&2; exit 1; }
done
for tool in Xvfb xdotool xwininfo import python3 cc; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-cpu.XXXXXX")"
xvfb_pid=""
server_pid=""
game_pid=""
cleanup() {
    for pid in "$game_pid" "$server_pid" "$xvfb_pid"; do
        if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The frame counters: two 64-bit numbers in a file the shim maps shared.
cat >"$work/frame_counter.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static uint64_t* counters;

__attribute__((constructor)) static void map_counters(void) {
    const char* path = getenv("KELVARO_BENCH_COUNTERS");
    if (path == NULL) return;
    int fd = open(path, O_RDWR);
    if (fd < 0) return;
    void* mapped = mmap(NULL, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) counters = mapped;
}

int SDL_UpdateWindowSurface(void* window) {
    static int (*real)(void*);
    if (real == NULL) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    if (counters != NULL) __atomic_add_fetch(&counters[0], 1, __ATOMIC_RELAXED);
    return real(window);
}

int SDL_PollEvent(void* event) {
    static int (*real)(void*);
    if (real == NULL) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_PollEvent");
    int result = real(event);
    if (result == 0 && counters != NULL) __atomic_add_fetch(&counters[1], 1, __ATOMIC_RELAXED);
    return result;
}
EOF
cc -O2 -shared -fPIC -o "$work/frame_counter.so" "$work/frame_counter.c" -ldl
head -c 16 /dev/zero >"$work/counters"

# Xvfb picks a free display number and reports it.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$work/run" "$work/server-data"
cp -r "$repo/assets/." "$work/run/"
"$server" --listen 127.0.0.1:0 --data "$work/server-data" >"$work/server.log" 2>&1 &
server_pid=$!
address=""
for _ in $(seq 1 100); do
    address="$(sed -n 's/^kelvaro-server listening on \([^ ]*\).*/\1/p' "$work/server.log" | head -n 1)"
    [[ -n "$address" ]] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$address" ]] || { echo "kelvaro-server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

(
    cd "$work/run"
    exec env KELVARO_BACKEND_HOST="$address" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
        KELVARO_BENCH_COUNTERS="$work/counters" LD_PRELOAD="$work/frame_counter.so" \
        "$game" >"$work/game.log" 2>&1
) &
game_pid=$!

# The game's window, mapped, by its title (SDL may open and close a small test window first).
window=""
for _ in $(seq 1 150); do
    window="$(xwininfo -root -tree 2>/dev/null | awk '/"Kelvaro 2D": / {print $1; exit}' || true)"
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -n "$window" ]] || { echo "the game opened no window" >&2; cat "$work/game.log" >&2; exit 1; }

# Centre of the largest patch of exactly one colour on the screen ("X Y"), or nothing.
find_colour() {
    import -window root -depth 8 "ppm:$work/shot.ppm" 2>/dev/null || return 0
    python3 - "$work/shot.ppm" "$@" <<'EOF'
import sys
path, r, g, b = sys.argv[1], *map(int, sys.argv[2:5])
data = open(path, "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
pos += 1
w, h = int(fields[1]), int(fields[2])
pixels = data[pos:pos + w * h * 3]
want = bytes((r, g, b))
hits = set()
for y in range(h):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    x = row.find(want)
    while x >= 0:
        if x % 3 == 0:
            hits.add((x // 3, y))
        x = row.find(want, x + 1)
best = []
while hits:
    stack, patch = [hits.pop()], []
    while stack:
        px, py = stack.pop()
        patch.append((px, py))
        for q in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
            if q in hits:
                hits.remove(q)
                stack.append(q)
    if len(patch) > len(best):
        best = patch
if len(best) >= 200:
    xs = sorted(p[0] for p in best)
    ys = sorted(p[1] for p in best)
    print((xs[0] + xs[-1]) // 2, (ys[0] + ys[-1]) // 2)
EOF
}

# Looks for the colour in up to $1 screenshots, 0.3 s apart; prints where it was found.
wait_for_colour() {
    local attempts="$1"
    shift
    local at=""
    for _ in $(seq 1 "$attempts"); do
        at="$(find_colour "$@")"
        [[ -n "$at" ]] && { echo "$at"; return 0; }
        sleep 0.3
    done
    return 1
}

click_at() {
    xdotool mousemove --sync "$1" "$2"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}

park_pointer() {
    xdotool mousemove --sync "$((width - 2))" 2
}

xdotool windowfocus --sync "$window" 2>/dev/null || true
park_pointer

fail() {
    echo "$1" >&2
    [[ -n "$shot" ]] && import -window root "$shot" 2>/dev/null || true
    tail -n 20 "$work/game.log" >&2
    exit 1
}

# The buttons are found by their fill colours, so the script follows layout changes.
LOGIN_CREATE=(70 130 255)   # "Create Account" on the login screen
MENU_START=(0 255 0)        # "Start Game" on the main menu

if [[ "$screen_name" != login ]]; then
    wait_for_colour 40 "${LOGIN_CREATE[@]}" >/dev/null || fail "no login screen"
    name="bench$(date +%s | tail -c 7)$((RANDOM % 100))"
    xdotool type --delay 30 "$name"
    xdotool key Tab
    xdotool type --delay 30 "benchpass-$RANDOM"
    create="$(find_colour "${LOGIN_CREATE[@]}")"
    [[ -n "$create" ]] || fail "no Create Account button"
    click_at $create
    park_pointer
    sleep 1.5
    xdotool key Return
    start="$(wait_for_colour 40 "${MENU_START[@]}")" || fail "the login did not reach the menu"
    if [[ "$screen_name" == run ]]; then
        click_at $start
        sleep 0.6
        # The first map card (the card grid is centred: 4 cards of 220 px with 20 px gaps).
        card_x=$((width / 2 - 470 + 110))
        card_y=$((height / 2 - 190 + 75))
        click_at "$card_x" "$card_y"
        sleep 0.5
        # Aim into the field and keep firing.
        xdotool mousemove --sync "$((width / 2 + 150))" "$((height / 2))"
        xdotool mousedown 1
    fi
fi

sleep "$settle"
kill -0 "$game_pid" 2>/dev/null || fail "the game exited"

clock_ticks="$(getconf CLK_TCK)"
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
counters() { od -An -t u8 -N 16 "$work/counters" | tr -s ' ' | sed 's/^ //'; }
thread_ticks() {
    for task in /proc/"$game_pid"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null | tr ' ' '_')" \
            "$(sed 's/^.*) //' "$task/stat" 2>/dev/null | awk '{print $12 + $13}')"
    done
}

[[ "$per_thread" == 1 ]] && thread_ticks >"$work/threads.before"
read -r presents0 passes0 < <(counters)
ticks0="$(cpu_ticks "$game_pid")"
time0="$(date +%s.%N)"
sleep "$seconds"
ticks1="$(cpu_ticks "$game_pid")"
time1="$(date +%s.%N)"
read -r presents1 passes1 < <(counters)
[[ "$per_thread" == 1 ]] && thread_ticks >"$work/threads.after"
rss_kb="$(awk '/^VmRSS:/ {print $2}' "/proc/$game_pid/status")"
threads="$(ls "/proc/$game_pid/task" | wc -l)"
[[ -n "$shot" ]] && import -window root "$shot"
[[ "$screen_name" == run ]] && xdotool mouseup 1

geometry="$(xwininfo -root -tree 2>/dev/null | sed -n 's/.*"Kelvaro 2D": ([^)]*)  *\([0-9]*x[0-9]*\).*/\1/p' | head -n 1 || true)"
awk -v t0="$time0" -v t1="$time1" -v c0="$ticks0" -v c1="$ticks1" -v hz="$clock_ticks" \
    -v f0="$presents0" -v f1="$presents1" -v p0="$passes0" -v p1="$passes1" \
    -v rss="$rss_kb" -v threads="$threads" -v screen="$screen_name" -v size="$size" \
    -v window="$geometry" -v accel="${SDL_FRAMEBUFFER_ACCELERATION-unset}" 'BEGIN {
    elapsed = t1 - t0
    printf "screen=%s size=%s window=%s SDL_FRAMEBUFFER_ACCELERATION=%s\n", screen, size, window, accel
    printf "cpu=%.1f%% of one core over %.1f s  passes/s=%.1f  presents/s=%.1f  rss=%.1f MB  threads=%d\n",
        100 * (c1 - c0) / hz / elapsed, elapsed, (p1 - p0) / elapsed, (f1 - f0) / elapsed,
        rss / 1024, threads
}'
# The run's bottom bar is dark; the game-over screen that follows a death is light.
if [[ "$screen_name" == run ]]; then
    bar_y=$((${size#*x} - 30))
    pixel="$(import -window root -crop "1x1+10+$bar_y" txt:- 2>/dev/null | sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')"
    if [[ -n "$pixel" ]] && awk -v rgb="$pixel" 'BEGIN { split(rgb, c, " "); exit !(c[1] + c[2] + c[3] > 240) }'; then
        echo "warning: the bottom bar is gone, so the run ended during the measurement" >&2
    fi
fi
if [[ "$per_thread" == 1 ]]; then
    join <(sort "$work/threads.before") <(sort "$work/threads.after") |
        awk -v hz="$clock_ticks" -v s="$seconds" '$5 > $3 {
            printf "  thread %-8s %-16s %5.1f%%\n", $1, $2, 100 * ($5 - $3) / hz / s }' |
        sort -k4 -rn
fi
