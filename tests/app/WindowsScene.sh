# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by the tests that try the Windows package under wine as an operator would: a fresh wine
# prefix of the test's own (a new Windows 10 machine, on which nothing of another test is
# installed), a work folder C:\work on it, and the helpers that the tests share. Its end, after a
# failure too, stops and removes a service that the test registered, ends the prefix's programs
# and deletes the prefix.
#   TEST_NAME          the test's name, for its messages
#   scene_dll_folders  (an array, optional) folders of DLLs that programs from outside the package
#                      load, put on the prefix's PATH

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=scripts/wine-windows
. "$root/scripts/wine-windows"

scene=$(mktemp -d)
end_scene() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        wine sc stop Twinfeed >/dev/null 2>&1 || true
        wine sc delete Twinfeed >/dev/null 2>&1 || true
        wineserver -k 2>/dev/null || true
    fi
    rm -rf "$scene"
}
trap end_scene EXIT
# shellcheck disable=SC2154 # set by the test, or not at all
wine_prepare "$scene/wine" ${scene_dll_folders[@]+"${scene_dll_folders[@]}"}
drive=$WINEPREFIX/drive_c
mkdir -p "$drive/work"
cd "$drive/work"

fail() {
    echo "$TEST_NAME: $*" >&2
    exit 1
}

# wait_until SECONDS COMMAND...: whether the command succeeds within that many seconds.
wait_until() {
    local limit=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $limit ] || return 1
        sleep 0.2
    done
}

# seconds COMMAND...: runs the command, its output aside, and prints how long it took, to a tenth
# of a second.
seconds() {
    local start
    start=$(date +%s%N)
    "$@" >&2 || fail "$* failed"
    echo $((($(date +%s%N) - start) / 100000000)) | sed 's/.$/.&/; s/^\./0./'
}

# The service's state as `sc query` gives it (RUNNING, STOPPED, ...), its codes, or nothing when
# there is no such service.
service_state() { wine sc query Twinfeed | sed -n 's/^ *STATE *: [0-9]* *\([A-Z_]*\).*/\1/p'; }
service_codes() {
    wine sc query Twinfeed | sed -n 's/^ *\(WIN32\|SERVICE\)_EXIT_CODE *: \([0-9]*\).*/\2/p' |
        paste -sd ' '
}
# wine's sc shows a change of the service's state, and the exit codes that came with it, a moment
# late: wait_until 5 state_is STOPPED, wait_until 5 codes_are "0 0".
state_is() { [ "$(service_state)" = "$1" ]; }
codes_are() { [ "$(service_codes)" = "$1" ]; }

# The demo queues on the store named by TWINFEED_QM_STORE, with messages on TEMP.
QM=twinfeed-qm
qm() { wine "$QM" "$@"; }
depth() { [ "$(qm depth "$1" | tr -d '\r')" = "$2" ]; }
define_queues() {
    local queue
    for queue in TEMP TEMP_TAGET1 TEMP_TAGET2; do
        qm define "$queue" >/dev/null || fail "twinfeed-qm define $queue failed"
    done
}
auto_start_settings() { printf 'TEMP\r\nTEMP_TAGET1\r\nTEMP_TAGET2\r\nAVTO\r\n' >"$1"; }
