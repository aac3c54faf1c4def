#!/usr/bin/env bash
# Soak run of the real game: a fresh play folder with the sample data, the game started under
# an X display with its sound thread and SDL's audio callback live, driven by scripted key
# presses through the title, the extras room's music room (switching tunes), the attract demo,
# stage play to a defeat, the results and back, again and again for the given time; it samples
# the game's resident memory and open descriptors, and ends the game by holding Esc.
#
#   tools/soak.sh [--build release|asan|tsan] [--minutes M] [--display :N] [--audio dummy|disk]
#                 [--software] [--core C] [--out DIR] [--no-build] [--jobs J] [--rate R]
#
#   --build     release: build/release (what ./run plays); asan: build/test (ASan and UBSan);
#               tsan: build/tsan (ThreadSanitizer). Default release.
#   --minutes   how long to play before Esc; fractions allowed. Default 30.
#   --display   the X display; when no server answers there, Xvfb is started on it (without
#               key autorepeat) and ended afterwards. Default :45.
#   --audio     SDL's audio driver: dummy, or disk (writes the mix to /dev/null in real time).
#   --software  draws on the software path (RUDUR_SOFTWARE_SCREEN=1) instead of OpenGL.
#   --core      runs the game pinned to this core (taskset).
#   --out       folder for the play folder, the game's output, Log.txt and the samples.
#   --no-build  takes the binaries as they are.
#   --rate      the game's passes a second until the script has measured them (default 20;
#               a ThreadSanitizer build runs at about 4).
#
# Exit status: 0 when the game ended by Esc with status 0, no sanitizer reported anything, and
# resident memory and open descriptors stayed flat; 1 otherwise; 2 for a setup failure. The
# last line printed is the summary. Installs what is missing as ./run does (Xvfb, xdotool).
set -euo pipefail
# Read whole before it runs: the file may change under a run that lasts half an hour.
{
root=$(cd "$(dirname "$0")/.." && pwd)
build=release
minutes=30
display=:45
audio=dummy
software=0
core=
out=
do_build=1
jobs=$(nproc)
rate=20

while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --audio) audio=$2; shift 2 ;;
    --software) software=1; shift ;;
    --core) core=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown argument $1" >&2; exit 2 ;;
    esac
done

case $build in
release) dir=$root/build/release; options=(-DCMAKE_BUILD_TYPE=Release) ;;
asan) dir=$root/build/test; options=(-DQV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
tsan) dir=$root/build/tsan; options=(-DQV_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
*) echo "soak: --build is release, asan or tsan" >&2; exit 2 ;;
esac
case $audio in
dummy | disk) ;;
*) echo "soak: --audio is dummy or disk" >&2; exit 2 ;;
esac
"$root/tools/setup/ensure-packages"
for tool in Xvfb xdotool; do
    command -v $tool >/dev/null || { echo "soak: $tool is missing" >&2; exit 2; }
done

if [ $do_build = 1 ]; then
    [ -f "$dir/CMakeCache.txt" ] || cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs" --target rudur sampledata >/dev/null
fi
[ -x "$dir/bin/rudur" ] || { echo "soak: no $dir/bin/rudur" >&2; exit 2; }

out=${out:-$root/build/soak/$build-$(date +%Y%m%d-%H%M%S)}
play=$out/play
rm -rf "$play"
mkdir -p "$play"
"$dir/bin/sampledata" "$play" >/dev/null
# Progress with the music room bought, so that the room can be entered from the start.
datasav=$play/Data/data.sav
mkdir -p "$play/Data"
head -c 248 /dev/zero >"$datasav"
printf '\001' | dd of="$datasav" bs=1 seek=35 conv=notrunc status=none

# ------------------------------------------------------------------------------------------
# The display and the game

xvfb_pid=
game_pid=
sampler_pid=
cleanup() {
    [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
    if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
        xdotool keyup Escape 2>/dev/null || true
        kill -9 "$game_pid" 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY=$display
if [ ! -S "/tmp/.X11-unix/X${display#:}" ]; then
    # No autorepeat: a held key must stay one press however slowly the game runs.
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -ardelay 600000 -arinterval 600000 \
        >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -S "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
fi

export SDL_AUDIODRIVER=$audio
export SDL_DISKAUDIOFILE=/dev/null
if [ $software = 1 ]; then export RUDUR_SOFTWARE_SCREEN=1; fi
# Sanitizer reports go to the game's output; TSan's exit status says whether it reported.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/soak-lsan.supp}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
pin=()
[ -n "$core" ] && pin=(taskset -c "$core")
(cd "$play" && exec "${pin[@]}" "$dir/bin/rudur") >"$out/game.log" 2>&1 &
game_pid=$!
start=$(date +%s)
deadline=$((start + $(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')))

window=
for _ in $(seq 600); do
    window=$(xdotool search --pid "$game_pid" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "soak: the game opened no window (see $out/game.log)" >&2
    exit 1
fi
xdotool windowfocus "$window" 2>/dev/null || true

# Resident memory (kB), open descriptors and threads every 10 seconds.
echo "seconds rss_kb descriptors threads" >"$out/samples.txt"
(
    while kill -0 "$game_pid" 2>/dev/null; do
        rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null) || true
        threads=$(awk '/^Threads/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null) || true
        fds=$(ls "/proc/$game_pid/fd" 2>/dev/null | wc -l) || true
        [ -n "$rss" ] && echo "$(($(date +%s) - start)) $rss $fds $threads" >>"$out/samples.txt"
        sleep 10
    done
) &
sampler_pid=$!

# ------------------------------------------------------------------------------------------
# Scripted input. The game runs at most 58.8 passes a second; a sanitizer build or a busy
# machine runs slower, so every wait is in passes at the measured rate. A press is held over
# several passes (one pass between the press and the release would not see it) and far below
# the 32 of a held-key repeat. Nothing here depends on a wait being short: a wait too long only
# makes a phase longer.

# Passes a second: a guess until the first visit of the extras room measures it; waits take
# the rate at two thirds, so that the game's own slow moments (a scene loading its assets)
# still fit in them.
fps=$rate
cycles=0
tunes=0
log() { echo "[$(($(date +%s) - start))s] $*" >>"$out/driver.txt"; }
alive() { kill -0 "$game_pid" 2>/dev/null; }
time_left() { [ "$(date +%s)" -lt "$deadline" ] && alive; }
frames() { awk -v n="$1" -v f="$fps" 'BEGIN { printf "%.3f", n / (f * 2 / 3) }'; }
wait_frames() {
    local s
    s=$(frames "$1")
    # Waits end early when the time is up, so that Esc comes on time.
    while awk -v s="$s" 'BEGIN { exit !(s > 0) }'; do
        time_left || return 0
        if awk -v s="$s" 'BEGIN { exit !(s > 2) }'; then sleep 2; else sleep "$s"; fi
        s=$(awk -v s="$s" 'BEGIN { printf "%.3f", s - 2 }')
    done
}
press() {
    time_left || return 0
    xdotool keydown "$1"
    # Two passes and at least 0.1 s: holds of twenty passes were seen to move a menu twice.
    awk -v s="$(frames 2)" 'BEGIN { printf "%.3f", (s < 0.1 ? 0.1 : s) }' | xargs sleep
    xdotool keyup "$1"
    sleep "$(frames 5)"
}
# P held saves the frame as a PNG under ScreenShot: one picture of each phase to look at.
shot() { press p; }
stamp() { stat -c '%i %y' "$datasav" 2>/dev/null || echo none; }
play_frames() { od -An -t u4 -j 40 -N 4 "$datasav" 2>/dev/null | tr -d ' ' || echo 0; }

# Title menu on "start" to the extras room: four down, decide. Elsewhere the same presses are
# harmless (the stage, the results and the failed-stage scene take the decide as a step
# forward; the title's prompt opens its menu on "start"). The title writes the progress file
# as it enters the room: that write is the sign.
enter_extras_room() {
    local before
    while time_left; do
        before=$(stamp)
        for _ in 1 2 3 4; do press Down; done
        press z
        sleep "$(frames 10)"
        if [ "$(stamp)" != "$before" ]; then return 0; fi
        # A decided menu item acts after a delay of up to 32 passes: wait it out.
        wait_frames 60
    done
    return 1
}

# The room opens on its first item; the music room is the fourth. Every tune in turn, some
# switched at once and some left to play; then back to the room's menu (the title music
# again) and out of the room, which writes the progress file.
music_room() {
    local enter_frames enter_time before
    enter_frames=$(play_frames)
    enter_time=$(date +%s.%N)
    wait_frames 20
    for _ in 1 2 3; do press Down; done
    press z
    wait_frames 10
    shot
    local tune
    for tune in $(seq 0 14); do
        press z
        tunes=$((tunes + 1))
        if [ $((tune % 3)) = 0 ]; then wait_frames 240; else wait_frames 15; fi
        press Down
    done
    press z
    wait_frames 30
    press x
    wait_frames 30
    for _ in 1 2 3; do
        before=$(stamp)
        press x
        sleep "$(frames 10)"
        if [ "$(stamp)" != "$before" ]; then
            local spent
            spent=$(awk -v a="$enter_time" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
            fps=$(awk -v n="$(($(play_frames) - enter_frames))" -v s="$spent" -v f="$fps" \
                'BEGIN { r = s > 0 ? n / s : f; if (r < 1) r = 1; if (r > 58.8) r = 58.8; printf "%.2f", r }')
            log "back on the title; $fps passes a second"
            return 0
        fi
        wait_frames 30
    done
    return 1
}

# Back from the room the title's cursor is on the extras room: up four times to "start", then
# nothing for 1800 passes starts the attract demo, which plays its 4036 input words and ends
# on the title's prompt.
attract_demo() {
    for _ in 1 2 3 4; do press Up; done
    wait_frames $((1800 + 1200))
    shot
    wait_frames $((4036 - 1200 + 180 + 300))
}

# Decide every second and a half: from the prompt into the menu, the stage pick and the stage;
# in the stage the decide is the act button and the heroine's gauge runs out (12 passes a
# point from 500) to a defeat; then the results, the failed-stage picture and the title again.
stage_to_defeat() {
    local until=$(($(date +%s) + $(awk -v f="$fps" 'BEGIN { printf "%d", 7800 / f }')))
    local presses=0
    while [ "$(date +%s)" -lt "$until" ] && time_left; do
        press z
        presses=$((presses + 1))
        [ $presses = 20 ] && shot
        wait_frames 80
    done
}

log "game $game_pid, window $window"
while time_left; do
    enter_extras_room || break
    log "extras room"
    if ! music_room; then
        # The presses went elsewhere: a cancel on the title put its cursor on "exit", where
        # the next decide would end the game; down takes it back to "start".
        log "did not see the way out of the extras room"
        press Down
    fi
    time_left || break
    log "attract demo"
    attract_demo
    time_left || break
    log "stage to a defeat"
    stage_to_defeat
    cycles=$((cycles + 1))
done

# ------------------------------------------------------------------------------------------
# The end: Esc held until the game has gone (a sanitizer build checks for leaks on the way).

status=
by_esc=0
if alive; then
    by_esc=1
    log "holding Esc"
    xdotool keydown Escape
    for _ in $(seq 1200); do
        alive || break
        sleep 0.1
    done
    if alive; then
        log "still running two minutes after Esc"
        kill -9 "$game_pid" 2>/dev/null || true
    fi
    xdotool keyup Escape 2>/dev/null || true
    set +e
    wait "$game_pid"
    status=$?
    set -e
else
    set +e
    wait "$game_pid"
    status=$?
    set -e
    log "the game ended before Esc, status $status"
fi
game_pid=
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=
cp "$play/Log.txt" "$out/Log.txt" 2>/dev/null || true

# ------------------------------------------------------------------------------------------
# The verdict

reports=$(grep -c -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:' "$out/game.log" || true)
# Memory is flat when the peak of the second half is within a tenth (and 16 MB) of the peak
# of the first half after the first minute; descriptors when their peak did not grow.
read -r rss_first rss_second fds_first fds_second < <(awk -v total="$(($(date +%s) - start))" '
    NR > 1 && $1 >= 60 {
        half = $1 < total / 2 ? 1 : 2
        if ($2 > rss[half]) rss[half] = $2
        if ($3 > fds[half]) fds[half] = $3
    }
    END { printf "%d %d %d %d\n", rss[1], rss[2], fds[1], fds[2] }' "$out/samples.txt")
flat=1
if [ "$rss_first" -gt 0 ] && [ "$rss_second" -gt 0 ]; then
    awk -v a="$rss_first" -v b="$rss_second" 'BEGIN { exit !(b > a * 1.1 + 16384) }' && flat=0
    [ "$fds_second" -gt "$fds_first" ] && flat=0
fi

verdict=pass
[ "$status" = 0 ] || verdict=fail
[ $by_esc = 1 ] || verdict=fail
[ "$reports" = 0 ] || verdict=fail
[ $flat = 1 ] || verdict=fail
echo "soak $build ($([ $software = 1 ] && echo software || echo OpenGL), audio $audio):" \
    "$(($(date +%s) - start)) s, $cycles cycles, $tunes tunes," \
    "$([ $by_esc = 1 ] && echo "ended by Esc" || echo "ended before Esc"), exit status $status," \
    "$reports sanitizer reports, peak RSS ${rss_first} kB then ${rss_second} kB," \
    "descriptors ${fds_first} then ${fds_second}: $verdict ($out)"
[ $verdict = pass ]
exit
}
