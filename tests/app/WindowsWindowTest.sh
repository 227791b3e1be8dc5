#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# WindowsWindowTest.sh PROGRAM QT-DLL-FOLDER: runs the window's test PROGRAM under Qt's windows
# platform on a fresh wine prefix, on the X display that the test command starts (xvfb-run). The
# prefix must be the test's own: wine draws its windows on the display of the wine server, and the
# build's shared prefix has one that started without a display, whose windows are never shown.
set -euo pipefail
TEST_NAME=WindowsPlatform
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/wine-windows
. "$root/scripts/wine-windows"
mapfile -t scene_dll_folders < <(realpath "$2"; mingw_runtime_folders)
# shellcheck source=tests/app/WindowsScene.sh
. "$(dirname "$0")/WindowsScene.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display"
wine "$program"
