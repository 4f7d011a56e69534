#!/usr/bin/env bash
# Runs the installed programs against hostile files and surroundings: FIFOs, devices, huge and
# junk files where the data set, the settings, the intro video, the menu entries and the
# uninstaller's manifest should be; tiny and huge intro videos; no display, no sound device, no
# data folder; homes and install folders with characters a shell or a desktop acts on.
#
#   tests/hostile/run-against-install.sh BUILD_DIR [WORK_DIR [CASES]]
#
# CASES, an extended regular expression, runs only the cases whose names match it.
# Installs BUILD_DIR (cmake --install) into WORK_DIR/install (a fresh temporary folder when not
# given) and runs each case in a copy of it (hard links; a file a case changes is replaced, never
# written in place), in a process group of its own, with a private Xvfb where a display is
# needed, SDL's dummy sound driver and a home of its own. One line per case: what it checked,
# then PASS or FAIL. A case fails when its program hangs (still running at its limit, or not
# ending within 10 s of SIGTERM), ends by a signal, reports AddressSanitizer or
# UndefinedBehaviorSanitizer, ends with 0 where its start must fail, or breaks the case's own
# check. Every process a case started is killed, by its process group, when the case ends.
# Exits 1 when a case failed. Needs Xvfb, xdotool and ffmpeg (packages.txt).
set -uo pipefail
set -m # every background job gets a process group of its own

build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR [CASES]]}" && pwd)
work=${2:-$(mktemp -d /tmp/umv-hostile-XXXXXX)}
only=${3:-.}
mkdir -p "$work"
work=$(cd "$work" && pwd)
install=$work/install
failures=0
xvfb=

cleanup() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
}
trap cleanup EXIT

rm -rf "$install"
cmake --install "$build" --prefix "$install" >"$work/install.log" || {
    echo "install failed: $work/install.log"
    exit 1
}

# A private X display on a number the server picks.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display.txt" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do
    [[ -s $work/display.txt ]] && break
    sleep 0.1
done
display=":$(head -n1 "$work/display.txt")"

# Test videos of our own, made from ffmpeg's test picture.
video() { # video FILE SIZE RATE CODEC FORMAT
    ffmpeg -v error -y -nostdin -f lavfi -i "testsrc=size=$2:rate=$3:duration=2" -c:v "$4" \
        -f "$5" "$1"
}
video "$work/8x8.mpg" 8x8 25 mpeg1video mpeg
video "$work/2x2-1000fps.avi" 2x2 1000 mpeg4 avi
video "$work/5000x16.avi" 5000x16 25 mpeg4 avi

# --- One case ------------------------------------------------------------------------------------

dir= # the case's install copy
home=
said= # the file with what the programs wrote
skip=0

new_case() { # new_case NAME [FOLDER]: a fresh copy of the install and a home of its own
    dir=${2:-$work/cases/$1}
    home=$work/homes/$1
    said=$work/said/$1.txt
    skip=0
    if ! [[ $1 =~ $only ]]; then
        skip=1
        dir=$work/skipped home=$work/skipped said=/dev/null
        rm -rf "$dir" && mkdir -p "$dir"
        return
    fi
    rm -rf "$dir" "$home"
    mkdir -p "$(dirname "$dir")" "$home/.config" "$home/Desktop" "$work/said"
    cp -al "$install" "$dir"
    printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$home/.config/user-dirs.dirs"
}

# Replaces a file of the copy (never writing through a hard link to the install).
replace() { rm -rf "$1"; mkdir -p "$(dirname "$1")"; }

# A WAV header claiming nearly 4 GiB of mono samples, in a sparse file of that size.
sparse_wav() {
    replace "$1"
    printf 'RIFF\xf4\xff\xff\xefWAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00data\xd4\xff\xff\xef' >"$1"
    truncate -s 4026531840 "$1"
}

status= # the program's exit status, or "hung" or "signal N"
peak_kb=0

# run MODE LIMIT PROGRAM [ARGUMENT...]: runs the program in the case's copy with the case's
# environment (ENV_EXTRA, an array of NAME=value; DISPLAY only when WITH_DISPLAY=1).
#   MODE end: the program must end by itself within LIMIT seconds;
#   MODE live: it must still run at LIMIT (then it gets SIGTERM and must end within 10 s);
#   before SIGTERM, PRESS (xdotool key names) are sent to its window at PRESS_AT seconds.
run() {
    local mode=$1 limit=$2
    shift 2
    ((skip)) && return
    local -a environment=(PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config"
        XDG_DATA_HOME="$home/.local/share" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0)
    [[ ${WITH_DISPLAY:-0} == 1 ]] && environment+=(DISPLAY="$display")
    environment+=("${ENV_EXTRA[@]}")
    (cd "$dir" && exec env -i "${environment[@]}" "$@") >"$said" 2>&1 &
    local pid=$!
    local start=$SECONDS pressed=0
    status=
    peak_kb=0
    while kill -0 "$pid" 2>/dev/null && ((SECONDS - start < limit)); do
        local hwm
        hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
        [[ -n $hwm ]] && ((hwm > peak_kb)) && peak_kb=$hwm
        if [[ -n ${PRESS:-} && $pressed == 0 ]] && ((SECONDS - start >= PRESS_AT)); then
            DISPLAY=$display xdotool search --limit 1 --pid "$pid" --onlyvisible --name . \
                windowfocus --sync key $PRESS >/dev/null 2>&1
            pressed=1
        fi
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        if [[ $mode == end ]]; then
            status=hung
        else
            kill -TERM "$pid"
            local until=$((SECONDS + 10))
            while kill -0 "$pid" 2>/dev/null && ((SECONDS < until)); do sleep 0.2; done
            kill -0 "$pid" 2>/dev/null && status=hung
        fi
    elif [[ $mode == live ]]; then
        status=ended-early
    fi
    kill -KILL -- "-$pid" 2>/dev/null # the program and all it started
    wait "$pid" 2>/dev/null
    local code=$?
    if [[ -z $status ]]; then
        if ((code > 128)); then status="signal $((code - 128))"; else status=$code; fi
    fi
}

# report NAME WHAT CHECK...: PASS when the run neither hung nor crashed nor met a sanitizer and
# every CHECK (a shell test as one string) holds.
report() {
    ((skip)) && return
    local name=$1 what=$2
    shift 2
    local verdict=PASS note="status $status"
    if [[ $status == hung || $status == ended-early || $status == signal* ]]; then
        verdict=FAIL
    fi
    if grep -qE 'AddressSanitizer|runtime error:' "$said"; then
        verdict=FAIL
        note+=", sanitizer report"
    fi
    local check
    for check in "$@"; do
        if ! eval "$check"; then
            verdict=FAIL
            note+=", failed: $check"
        fi
    done
    printf '%-4s %-26s %s (%s)\n' "$verdict" "$name" "$what" "$note"
    [[ $verdict == PASS ]] || failures=$((failures + 1))
}

said_count() { grep -c -- "$1" "$said"; }

# --- The game core -------------------------------------------------------------------------------

ENV_EXTRA=()
WITH_DISPLAY=1
first_wav=$(head -n1 "$install/UMV/Wave/ambe_2.umv" | tr '\\' '/' | tr -d '\r')
pair_wav=$(sed -n 3p "$install/UMV/reverbsettings/_r_ambe_2.umv" | tr '\\' '/' | tr -d '\r')
sector_wav=$(grep -a -m1 'sector' "$install/UMV/sectorsettings/_s_ambe_2.umv" | tr '\\' '/' |
    tr -d '\r')

new_case game-design-wav-fifo
replace "$dir/$first_wav" && mkfifo "$dir/$first_wav"
run live 35 ./umvcore umbra
report game-design-wav-fifo "a WAV the design names is a FIFO: loading goes on" '[[ $status == 0 ]]'

new_case game-design-wav-zero
replace "$dir/$first_wav" && ln -s /dev/zero "$dir/$first_wav"
run live 35 ./umvcore umbra
report game-design-wav-zero "a WAV the design names is /dev/zero" '[[ $status == 0 ]]'

new_case game-design-wav-4gb
sparse_wav "$dir/$first_wav"
run live 35 ./umvcore umbra
report game-design-wav-4gb "a WAV the design names is 4 GB (sparse): refused, peak ${peak_kb} kB" \
    '((peak_kb < 1000000))'

new_case game-sector-wav-fifo
replace "$dir/$sector_wav" && mkfifo "$dir/$sector_wav"
PRESS=Return PRESS_AT=30 run live 45 ./umvcore umbra
report game-sector-wav-fifo "the sector ambience WAV is a FIFO (play begun)" '[[ $status == 0 ]]'

new_case game-pair-wav-fifo
replace "$dir/$pair_wav" && mkfifo "$dir/$pair_wav"
ENV_EXTRA=(UMV_EDITOR=1)
PRESS=F12 PRESS_AT=30 run live 55 ./umvcore umbra
ENV_EXTRA=()
report game-pair-wav-fifo "a reverb pair's WAV is a FIFO, F12 reloads" \
    '[[ $status == 0 ]]' '[[ $(said_count "could not be loaded as a wave pair") -ge 1 ]]'

for kind in fifo zero; do
    new_case "game-settings-$kind"
    mkdir -p "$home/.config/umbrivane"
    if [[ $kind == fifo ]]; then
        mkfifo "$home/.config/umbrivane/settings.ini"
    else
        ln -s /dev/zero "$home/.config/umbrivane/settings.ini"
    fi
    run live 25 ./umvcore umbra
    report "game-settings-$kind" "the settings file is a $kind: the game runs, peak ${peak_kb} kB" \
        '[[ $status == 0 ]]' '((peak_kb < 1000000))'
done

new_case game-junk-sources
replace "$dir/UMV/Wave/ambe_2.umv"
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "junk line %d\n", i % 10 }' \
    >"$dir/UMV/Wave/ambe_2.umv"
run live 35 ./umvcore umbra
# Where the X server cannot show SDL's boxes (no core fonts, as in Xvfb) they go to stderr.
report game-junk-sources "a 1 MB junk sound-source file: 3 record boxes, then the count" \
    '[[ $status == 0 ]]' '[[ $(said_count "Sound source found with no data") == 3 ]]' \
    '[[ $(said_count "more sound sources found with no data were skipped") == 1 ]]'

WITH_DISPLAY=0
new_case game-no-display
run end 20 ./umvcore umbra
report game-no-display "no display: refused with a message" '[[ $status != 0 ]]' \
    '[[ $(said_count "no display to show a window on") == 1 ]]'

new_case game-no-sound
ENV_EXTRA=(SDL_AUDIODRIVER=no-such-driver)
run end 20 ./umvcore umbra
report game-no-sound "no sound device: the error box, refused" '[[ $status != 0 ]]' \
    '[[ $(said_count "The sound engine did not start") == 1 ]]'
ENV_EXTRA=()

for kind in missing empty file; do
    new_case "game-umv-$kind"
    rm -rf "$dir/UMV"
    [[ $kind == empty ]] && mkdir "$dir/UMV"
    [[ $kind == file ]] && echo UMV >"$dir/UMV"
    run end 20 ./umvcore umbra
    report "game-umv-$kind" "UMV $kind: one box, refused" '[[ $status != 0 ]]' \
        '[[ $(said_count "The data folder") == 1 ]]' '[[ $(said_count "was not found") == 0 ]]'
done

# --- The launcher --------------------------------------------------------------------------------

WITH_DISPLAY=1
for v in 8x8.mpg 2x2-1000fps.avi; do
    new_case "launcher-video-$v"
    replace "$dir/rwpwr.mpg" && cp "$work/$v" "$dir/rwpwr.mpg"
    run end 25 ./Umbrivane
    report "launcher-video-$v" "an intro video of ${v%.*}: plays, the core starts" \
        '[[ $status == 0 ]]'
done

WITH_DISPLAY=0
for kind in 5000x16 fifo zero; do
    new_case "launcher-video-$kind"
    replace "$dir/rwpwr.mpg"
    case $kind in
    5000x16) cp "$work/5000x16.avi" "$dir/rwpwr.mpg" ;;
    fifo) mkfifo "$dir/rwpwr.mpg" ;;
    zero) ln -s /dev/zero "$dir/rwpwr.mpg" ;;
    esac
    run end 20 ./Umbrivane
    report "launcher-video-$kind" "an intro video that is $kind: Application Error, refused" \
        '[[ $status != 0 ]]' '[[ $(said_count "Application Error: Cannot open") == 1 ]]'
done

new_case launcher-no-display
run end 20 ./Umbrivane
report launcher-no-display "no display: refused, no game core started" '[[ $status != 0 ]]' \
    '[[ $(said_count "no display to show a window on") == 1 ]]' \
    '[[ ! -e $home/.config/umbrivane/settings.ini ]]'

# --- The link maker and the uninstaller ----------------------------------------------------------

links_in() { find "$1" -maxdepth 1 -name '*.desktop' -print0 2>/dev/null | tr -cd '\0' | wc -c; }
valid_links() {
    local file
    for file in "$home/Desktop"/*.desktop "$home/.local/share/applications"/*.desktop; do
        [[ -z $(desktop-file-validate "$file" 2>&1) ]] || return 1
    done
}

WITH_DISPLAY=0
for name in 'shell$(touch ran)`touch ran2`' $'odd$x\\y\tz\nw'; do
    label=link-home-${name%%[^a-z]*}
    new_case "$label"
    odd_home=$work/homes/h-$name
    rm -rf "$odd_home" && mkdir -p "$odd_home/.config" "$odd_home/Desktop"
    printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$odd_home/.config/user-dirs.dirs"
    home=$odd_home
    run end 20 ./Tarnlink
    report "$label" "a HOME a shell would act on: four valid links, nothing ran" \
        '[[ $status == 0 ]]' '[[ $(links_in "$home/Desktop") == 2 ]]' \
        '[[ $(links_in "$home/.local/share/applications") == 2 ]]' 'valid_links' \
        '[[ ! -e $dir/ran && ! -e $dir/ran2 && ! -e $work/ran ]]'
done

for label in percent tab latin1; do
    case $label in
    percent) folder='100%' ;;
    tab) folder=$'tab\there' ;;
    latin1) folder=$'latin1-\xe6' ;;
    esac
    label=link-folder-$label
    new_case "$label" "$work/cases/$folder"
    run end 20 ./Tarnlink
    report "$label" "an install folder desktops cannot start from: refused, said why" \
        '[[ $status == 0 ]]' '[[ $(said_count "no links made") == 1 ]]' \
        '[[ $(links_in "$home/Desktop") == 0 ]]'
done

new_case remove-ancestor-link
echo kept >"$work/cases/f"
ln -s "$work/cases" "$dir/up"
replace "$dir/Remove.manifest"
{ cat "$install/Remove.manifest"; echo up/f; } >"$dir/Remove.manifest"
run end 20 ./Remove
report remove-ancestor-link "a manifest line through a link to an ancestor" \
    '[[ $status == 0 ]]' '[[ -e $work/cases/f ]]'

new_case remove-menu-fifo
run end 20 ./Tarnlink
replace "$home/.local/share/applications/SletUmbrivane.desktop"
mkfifo "$home/.local/share/applications/SletUmbrivane.desktop"
run end 20 ./Remove
report remove-menu-fifo "a FIFO at a programs-menu entry's place" '[[ $status == 0 ]]' \
    '[[ ! -e $dir/umvcore ]]'

new_case remove-manifest-fifo
replace "$dir/Remove.manifest" && mkfifo "$dir/Remove.manifest"
run end 20 ./Remove
report remove-manifest-fifo "the manifest is a FIFO: only the links go" '[[ $status == 1 ]]' \
    '[[ -e $dir/umvcore ]]'

echo "$failures case(s) failed; outputs in $work/said"
((failures == 0))
