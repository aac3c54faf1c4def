#!/usr/bin/env bash
# Soak run of the real game: a fresh play folder with the sample data, the game started under
# an X display with its sound thread and SDL's audio callback live, driven by scripted key
# presses through the title, the extras room's music room (switching tunes), the attract demo,
# a stage played to a defeat and the results, again and again for the given time; it samples
# the game's resident memory and open descriptors, and ends the game by holding Esc.
#
#   tools/soak.sh [--build release|asan|tsan] [--minutes M] [--display :N] [--audio dummy|disk]
#                 [--software] [--core C] [--out DIR] [--no-build] [--jobs J] [--tunes T]
#                 [--stage-seconds S] [--demo-seconds S]
#
#   --build     release: build/release (what ./run plays); asan: build/test (ASan and UBSan);
#               tsan: build/tsan (ThreadSanitizer). Default release.
#   --minutes   how long to play before Esc; fractions allowed. Default 30.
#   --display   the X display; when no server answers there, Xvfb is started on it (without
#               key autorepeat) and ended afterwards. Default :45.
#   --audio     SDL's audio driver: dummy, or disk (writes the mix to /dev/null in real time).
#   --software  draws on the software path (RUDUR_SOFTWARE_SCREEN=1) instead of the OpenGL
#               device, which otherwise runs even on a software renderer (RUDUR_ALLOW_SOFTWARE_GL=1).
#   --core      runs the game pinned to this core (taskset).
#   --out       folder for the play folder, the game's output, Log.txt, the samples, the
#               driver's log and the pictures of each phase (shots/).
#   --no-build  takes the binaries as they are.
#   --tunes     tunes switched per visit of the music room (default 15, 5 for a slow game).
#   --stage-seconds, --demo-seconds
#               cut a stage (F1) or the attract demo (a decide) short after this long; 0 plays
#               them out (a defeat takes about 6000 passes, the demo 4036). Default 0, and 150
#               and 120 for a slow game.
#
# A slow game is one measured below 20 passes a second (a ThreadSanitizer build); at 4 a
# second the title alone waits seven and a half minutes before its demo, so such a run needs
# about 20 minutes to see the music room, the demo and a stage.
#
# Exit status: 0 when the game ended by Esc with status 0, no sanitizer reported anything, and
# resident memory and open descriptors stayed flat; 1 otherwise; 2 for a setup failure. The
# last line printed is the summary. Installs what is missing as ./run does (Xvfb, xdotool,
# inotifywait).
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
tunes=
stage_seconds=
demo_seconds=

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
    --tunes) tunes=$2; shift 2 ;;
    --stage-seconds) stage_seconds=$2; shift 2 ;;
    --demo-seconds) demo_seconds=$2; shift 2 ;;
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
for tool in Xvfb xdotool inotifywait; do
    command -v $tool >/dev/null || { echo "soak: $tool is missing" >&2; exit 2; }
done

if [ $do_build = 1 ]; then
    [ -f "$dir/CMakeCache.txt" ] || cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$dir" -j "$jobs" --target rudur sampledata >/dev/null
fi
[ -x "$dir/bin/rudur" ] || { echo "soak: no $dir/bin/rudur" >&2; exit 2; }

out=${out:-$root/build/soak/$build-$(date +%Y%m%d-%H%M%S)}
play=$out/play
rm -rf "$play" "$out/shots"
mkdir -p "$play" "$out/shots"
"$dir/bin/sampledata" "$play" >/dev/null
# Progress with the music room bought, so that the room can be entered from the start.
datasav=$play/Data/data.sav
scoresav=$play/Data/score.sav
keyinf=$play/Data/key.inf
mkdir -p "$play/Data" "$play/ScreenShot"
head -c 248 /dev/zero >"$datasav"
printf '\001' | dd of="$datasav" bs=1 seek=35 conv=notrunc status=none

# ------------------------------------------------------------------------------------------
# The display and the game

xvfb_pid=
game_pid=
sampler_pid=
watcher_pid=
cleanup() {
    [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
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
fi
# The socket comes before the server answers on it; a game started in between finds no display.
for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

export SDL_AUDIODRIVER=$audio
export SDL_DISKAUDIOFILE=/dev/null
# The default run soaks the OpenGL device, also where only a software renderer gives one.
if [ $software = 1 ]; then export RUDUR_SOFTWARE_SCREEN=1; else export RUDUR_ALLOW_SOFTWARE_GL=1; fi
# Sanitizer reports go to the game's output; TSan's exit status says whether it reported.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/soak-lsan.supp}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
pin=()
[ -n "$core" ] && pin=(taskset -c "$core")

# While P is held the game writes its screen to ScreenShot at the end of every pass (through a
# temporary file renamed into place): one line here per pass, the script's way to count them.
: >"$out/passes.txt"
inotifywait -m -q -e moved_to --format x "$play/ScreenShot" >>"$out/passes.txt" 2>/dev/null &
watcher_pid=$!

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
# Scripted input. Nothing waits on a guess at the game's speed where the game can be watched:
# a key is held until the game has run two passes with it down, and released for two more
# (the passes counted by holding P as well, which makes the game write its screen every
# pass); waits on the title's decide delays count passes the same way until the rate is
# known, and then take twice the time they need; the title's entry into
# the extras room and the room's exit show as writes of data.sav, the demo's start as a write
# of key.inf. Only long waits (a tune left to play, the demo's length, a stage to a defeat)
# are timed, at the pass rate measured in the extras room from the play time data.sav holds,
# and every phase copes with finding the game a step behind or ahead.

# Passes a second: a first guess until measured.
fps=30
measured=0
cycles=0
tunes_played=0
room_visits=0
demos=0
stages=0
log() { echo "[$(($(date +%s) - start))s] $*" >>"$out/driver.txt"; }
alive() { kill -0 "$game_pid" 2>/dev/null; }
time_left() { [ "$(date +%s)" -lt "$deadline" ] && alive; }
passes_written() { wc -l <"$out/passes.txt"; }
stamp() { stat -c '%i %.9Y' "$1" 2>/dev/null || echo none; }

# Counts n passes while P is held; false when the game did not run them within two minutes
# (a sanitized game loading a scene takes seconds for one pass).
count_passes() {
    local first until
    first=$(passes_written)
    until=$(($(date +%s) + 120))
    while [ $(($(passes_written) - first)) -lt "$1" ]; do
        alive || return 1
        [ "$(date +%s)" -lt "$until" ] || { log "no pass for two minutes"; return 1; }
        sleep 0.01
    done
}
clear_shots() { rm -f "$play/ScreenShot"/*.png; }
# n passes of the game, counted.
passes() {
    time_left || return 0
    clear_shots
    xdotool keydown p
    count_passes "$1" || true
    xdotool keyup p
}
# The key goes down before P: a pass that writes its screen has seen both. Two such passes,
# since the first may have taken its input before P was up from the press before.
press() {
    time_left || return 0
    clear_shots
    xdotool keydown "$1"
    xdotool keydown p
    count_passes 2 || true
    xdotool keyup "$1"
    count_passes 2 || true
    xdotool keyup p
}
# Waits at least n passes: counted until the rate is measured, then timed with twice the
# time, which is cheaper for a slow game, where every screenshot costs a lot.
settle() {
    if [ "$measured" = 1 ]; then idle $(($1 * 2)); else passes "$1"; fi
}
# A picture of what the game shows now, kept under shots/.
shot() {
    time_left || return 0
    passes 2
    local newest
    newest=$(ls -t "$play/ScreenShot"/*.png 2>/dev/null | head -1) || true
    [ -n "$newest" ] && cp "$newest" "$out/shots/$(printf '%03d' "$cycles")-$1.png"
    clear_shots
}
# Waits about n passes at the measured rate without touching a key (the title counts idle
# passes towards its demo); ends early when the time is up, so that Esc comes on time.
idle() {
    local until
    until=$(awk -v n="$1" -v f="$fps" -v t="$(date +%s.%N)" 'BEGIN { printf "%d", t + n / f + 0.999 }')
    while [ "$(date +%s)" -lt "$until" ] && time_left; do sleep 0.5; done
}
# Waits up to s seconds for a file to be written; true when it was.
await_write() {
    local file=$1 before=$2 until=$(($(date +%s) + $3))
    while [ "$(date +%s)" -lt "$until" ] && time_left; do
        [ "$(stamp "$file")" != "$before" ] && return 0
        sleep 0.5
    done
    [ "$(stamp "$file")" != "$before" ]
}
play_frames() { od -An -t u4 -j 40 -N 4 "$datasav" 2>/dev/null | tr -d ' ' || echo 0; }
written_at() { stat -c '%.9Y' "$datasav"; }
# Presses a key; true when the game wrote the progress file meanwhile.
press_writes_progress() {
    local before
    before=$(stamp "$datasav")
    press "$1"
    [ "$(stamp "$datasav")" != "$before" ]
}

# The title's menu item 4 is the extras room: from the prompt, a decide opens the menu on
# item 0 (after 32 passes), four downs and a decide enter the room, which writes the progress
# file at once and opens 12 passes later. Anywhere else these presses are harmless or move the
# game on towards the title: a stage takes them as play, the results and the failed-stage
# picture as steps forward, and F1 leaves a stage that a late decide started.
enter_extras_room() {
    local before score_before attempt=0
    while time_left; do
        attempt=$((attempt + 1))
        # Only after minutes: a stage still running goes on to its defeat and results.
        [ $attempt -gt 40 ] && press F1
        before=$(stamp "$datasav")
        score_before=$(stamp "$scoresav")
        for _ in 1 2 3 4; do press Down; done
        press z
        # The results also write it, with the score table: not the room.
        if [ "$(stamp "$datasav")" != "$before" ] && [ "$(stamp "$scoresav")" = "$score_before" ]; then
            settle 15
            return 0
        fi
        settle 35
    done
    return 1
}

# The room's menu opens on item 0, where a cancel leaves the room and writes the progress file
# again; the title keeps its cursor on the room, so a decide comes straight back. The play
# time in the two writes, a few seconds apart without a key, gives the pass rate.
measure_rate() {
    local frames_in at_in
    frames_in=$(play_frames)
    at_in=$(written_at)
    sleep 8
    press_writes_progress x || return 1
    fps=$(awk -v n="$(($(play_frames) - frames_in))" -v a="$at_in" -v b="$(written_at)" \
        'BEGIN { r = b > a ? n / (b - a) : 0; if (r < 0.5) r = 0.5; if (r > 58.8) r = 58.8; printf "%.2f", r }')
    measured=1
    log "$fps passes a second"
    press_writes_progress z || return 1
    settle 15
}

# The music room is the room's item 3. Tune after tune, some switched at once and some left
# to play; then back to the room's menu (the title music again) and out of the room, which
# writes the progress file.
music_room() {
    local tune
    room_visits=$((room_visits + 1))
    for _ in 1 2 3; do press Down; done
    press z
    idle 10
    for tune in $(seq 0 $((tunes - 1))); do
        press z
        tunes_played=$((tunes_played + 1))
        if [ "$tune" = 1 ]; then shot music-room; fi
        if [ $((tune % 3)) = 0 ]; then idle 240; else idle 15; fi
        press Down
    done
    # The first cancel goes back to the room's menu, the second leaves the room; a third
    # would reach the title and put its cursor on "exit", so each is checked.
    for _ in 1 2 3; do
        press_writes_progress x && return 0
    done
    # When the time ran out, the presses were never made.
    ! time_left
}

# Back from the room the title waits on its extras-room item; 1800 passes without a move
# start the attract demo, which writes the key bindings as it starts. The demo plays its 4036
# input words and ends on the title's prompt; a decide ends it early.
attract_demo() {
    local before
    before=$(stamp "$keyinf")
    if ! await_write "$keyinf" "$before" "$(awk -v f="$fps" 'BEGIN { printf "%d", 2 * 1900 / f + 60 }')"; then
        log "the demo did not start"
        return 1
    fi
    demos=$((demos + 1))
    log "attract demo"
    idle 600
    shot demo
    if [ "$demo_seconds" != 0 ]; then
        idle "$(awk -v f="$fps" -v s="$demo_seconds" 'BEGIN { printf "%d", f * s }')"
    else
        idle $((4036 - 600 + 60))
    fi
}

# A decide (which ends the demo if it still plays), the title's first 180 passes, in which it
# takes no input, and decides for its prompt, "start" and the stage pick, each acting within
# 32 passes. In a stage a decide is the act button: one every 80 passes while the heroine's
# gauge runs out (12 passes a point from 500) to a defeat; then decides for the results, the
# failed-stage picture and the title's prompt. F1 leaves a stage cut short.
stage_to_defeat() {
    local until presses=0
    press z
    idle 200
    for _ in 1 2 3; do press z; settle 35; done
    stages=$((stages + 1))
    log "stage"
    if [ "$stage_seconds" != 0 ]; then
        until=$(($(date +%s) + stage_seconds))
    else
        # The gauge lasts 6000 passes at most; the rest covers the opening and the results.
        until=$(awk -v f="$fps" -v t="$(date +%s)" 'BEGIN { printf "%d", t + 7200 / f }')
    fi
    while [ "$(date +%s)" -lt "$until" ] && time_left; do
        press z
        presses=$((presses + 1))
        # Past the stage's opening banner.
        [ $presses = 3 ] && shot stage
        idle 80
    done
    if [ "$stage_seconds" != 0 ]; then press F1; fi
    shot stage-end
    for _ in 1 2 3 4; do press z; idle 60; done
    shot after-stage
}

log "game $game_pid, window $window"
while time_left; do
    enter_extras_room || break
    log "extras room"
    if [ $room_visits = 0 ]; then
        measure_rate || { log "did not see the room left and entered again"; continue; }
        if awk -v f="$fps" 'BEGIN { exit !(f < 20) }'; then
            log "a slow game: the phases are cut short"
            tunes=${tunes:-5}
            stage_seconds=${stage_seconds:-150}
            demo_seconds=${demo_seconds:-120}
        fi
        tunes=${tunes:-15}
        stage_seconds=${stage_seconds:-0}
        demo_seconds=${demo_seconds:-0}
    fi
    if ! music_room; then
        log "did not see the way out of the extras room"
        continue
    fi
    time_left || break
    attract_demo || true
    time_left || break
    stage_to_defeat
    time_left && cycles=$((cycles + 1))
done

# ------------------------------------------------------------------------------------------
# The end: Esc held until the game has gone (a sanitizer build checks for leaks on the way).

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
fi
status=0
wait "$game_pid" || status=$?
[ $by_esc = 1 ] || log "the game ended before Esc, status $status"
game_pid=
kill "$sampler_pid" "$watcher_pid" 2>/dev/null || true
wait "$sampler_pid" "$watcher_pid" 2>/dev/null || true
sampler_pid=
watcher_pid=
cp "$play/Log.txt" "$out/Log.txt" 2>/dev/null || true

# ------------------------------------------------------------------------------------------
# The verdict

reports=$(grep -c -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:' "$out/game.log" || true)
# Memory is flat when the median of the last quarter of the samples is within 16 MB and a
# twentieth of the median of the second quarter (the first quarter holds the start-up and the
# first visit of each scene); descriptors when their median did not grow. Medians, so that
# one sample taken in a moment of loading decides nothing; growth of a leak over the run's
# second half still shows. Runs of fewer than 8 samples are not judged.
read -r samples rss_first rss_median rss_last rss_q2 rss_q4 fds_low fds_high fds_q2 fds_q4 < <(awk '
    function median(a, from, to,    n, i, j, t, b) {
        n = 0
        for (i = from; i <= to; i++) b[++n] = a[i]
        for (i = 2; i <= n; i++) for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
        return n ? (n % 2 ? b[(n + 1) / 2] : int((b[n / 2] + b[n / 2 + 1]) / 2)) : 0
    }
    NR > 1 { n++; rss[n] = $2; fds[n] = $3 }
    END {
        if (n == 0) { print "0 0 0 0 0 0 0 0 0 0"; exit }
        low = fds[1]; high = fds[1]
        for (i = 1; i <= n; i++) { if (fds[i] < low) low = fds[i]; if (fds[i] > high) high = fds[i] }
        q = int(n / 4)
        printf "%d %d %d %d %d %d %d %d %d %d\n", n, rss[1], median(rss, 1, n), rss[n],
            median(rss, q + 1, 2 * q), median(rss, n - q + 1, n), low, high,
            median(fds, q + 1, 2 * q), median(fds, n - q + 1, n)
    }' "$out/samples.txt")
flat=1
if [ "$samples" -ge 8 ]; then
    awk -v a="$rss_q2" -v b="$rss_q4" 'BEGIN { exit !(b > a * 1.05 + 16384) }' && flat=0
    [ "$fds_q4" -gt "$fds_q2" ] && flat=0
fi

verdict=pass
[ "$status" = 0 ] || verdict=fail
[ $by_esc = 1 ] || verdict=fail
[ "$reports" = 0 ] || verdict=fail
[ $flat = 1 ] || verdict=fail
echo "soak $build ($([ $software = 1 ] && echo software || echo OpenGL), audio $audio):" \
    "$(($(date +%s) - start)) s, $cycles cycles, $stages stages, $room_visits music-room visits" \
    "($tunes_played tunes), $demos demos," \
    "$([ $by_esc = 1 ] && echo "ended by Esc" || echo "ended before Esc"), exit status $status," \
    "$reports sanitizer reports; RSS first/median/last $rss_first/$rss_median/$rss_last kB," \
    "second/last quarter medians $rss_q2/$rss_q4 kB; descriptors $fds_low-$fds_high," \
    "quarter medians $fds_q2/$fds_q4 ($samples samples): $verdict ($out)"
[ $verdict = pass ]
exit
}
