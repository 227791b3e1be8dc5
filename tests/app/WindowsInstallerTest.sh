#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# WindowsInstallerTest.sh MSI FOLDER: the installer as companies deploy it, silently, on a fresh
# machine under wine. An older version (made here from the same FOLDER, the one that the MSI
# holds) installs into Program Files\Twinfeed with its Start menu shortcut, the uninstall entry
# and the folder on the PATH, and registers the service from there; the MSI then upgrades it in
# place, keeping the service; the installed programs relay (the console twin found on the PATH,
# the window from its shortcut, the service); the uninstall leaves nothing of what was installed,
# the service neither, but the user's settings, logs and store; ADD_TO_PATH=0 leaves the PATH
# alone. Prints the MSI's size, the times and what is left.
set -euo pipefail
TEST_NAME=WindowsInstallerTest
msi=$(realpath "$1")
folder=$(realpath "$2")
# shellcheck source=tests/app/WindowsScene.sh
. "$(dirname "$0")/WindowsScene.sh"

installed="$drive/Program Files/Twinfeed"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
version=$(sed -n 's/^project(Twinfeed VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
"$root/dist/windows/make-msi" "$folder" 0.9.0 "$drive/older.msi"
cp "$msi" "$drive/twinfeed.msi"

# The entries of the uninstall list that are Twinfeed's, by their versions.
listed_versions() {
    wine reg query "$uninstall_key" /s | tr -d '\r' |
        awk '/^HKEY/ { name = "" } /DisplayName +REG_SZ +Twinfeed$/ { name = 1 }
             name && /DisplayVersion/ { print $3 }'
}
on_path() {
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v Path |
        tr -d '\r' | grep -o 'C:\\Program Files\\Twinfeed\\' | wc -l
}
shortcut() { find "$drive" -path '*/Start Menu/Programs/Twinfeed.lnk'; }

# The older version on a machine that has none: on the PATH, where a console finds the console
# twin for "twinfeed", which registers the service.
install_time=$(seconds wine msiexec /i 'C:\older.msi' /qn) || exit 1
[ "$(listed_versions)" = 0.9.0 ] || fail "no uninstall entry of 0.9.0: $(listed_versions)"
[ "$(on_path)" = 1 ] || fail "the install folder is $(on_path) times on the PATH"
export TWINFEED_QM_STORE='C:\work\qmgr.db'
define_queues
auto_start_settings twinfeed.ini
qm put TEMP "from the console" >/dev/null
wine cmd /c 'twinfeed --headless --interval 50 --log C:\work\console.log' >console.out 2>&1 &
wait_until 20 depth TEMP_TAGET2 1 || fail "twinfeed --headless did not relay: $(cat console.out)"
grep -q ' relaying TEMP to TEMP_TAGET1 and TEMP_TAGET2 every 50 ms, log C:\\work\\console.log' console.out ||
    fail "no start line from the console twin: $(cat console.out)"
wine taskkill /f /im twinfeed.com >/dev/null
wait
auto_start_settings service.ini
wine cmd /c 'twinfeed --install-service --service-start demand --settings service.ini --interval 50 --log service.log' \
    >install-service.out 2>&1 || fail "twinfeed --install-service failed: $(cat install-service.out)"
grep -q 'Twinfeed\\twinfeed.exe" --service --store C:\\work\\qmgr.db --settings C:\\work\\service.ini ' install-service.out ||
    fail "the service does not run the installed program: $(cat install-service.out)"
wine net start Twinfeed >/dev/null || fail "the service did not start"
qm put TEMP "before the upgrade" >/dev/null
wait_until 20 depth TEMP_TAGET2 2 || fail "the service of 0.9.0 did not relay"

# The upgrade, in place: one entry, of this version, the files of this MSI, the service kept.
upgrade_time=$(seconds wine msiexec /i 'C:\twinfeed.msi' /qn) || exit 1
[ "$(listed_versions)" = "$version" ] ||
    fail "the uninstall list holds $(listed_versions | paste -sd ' ')"
wait_until 5 state_is STOPPED || fail "the upgrade left the service $(service_state)"
diff -rq "$folder" "$installed" ||
    fail "Program Files\\Twinfeed does not hold the package's files"
[ "$(on_path)" = 1 ] || fail "the install folder is $(on_path) times on the PATH"
[ -n "$(shortcut)" ] || fail "no Start menu shortcut"
subsystem() { x86_64-w64-mingw32-objdump -p "$installed/$1" | sed -n 's/^Subsystem.*(\(.*\))$/\1/p'; }
[ "$(subsystem twinfeed.exe)" = "Windows GUI" ] || fail "twinfeed.exe is $(subsystem twinfeed.exe)"
for program in twinfeed.com twinfeed-qm.exe; do
    [ "$(subsystem $program)" = "Windows CUI" ] || fail "$program is $(subsystem $program)"
done

# The window from its shortcut, which starts it in the install folder (under Qt's offscreen
# platform here); its log goes to the default folder c:\TMP, made for it.
auto_start_settings "$installed/twinfeed.ini"
qm put TEMP "from the window" >/dev/null
wine start /unix "$(shortcut)"
wait_until 30 depth TEMP_TAGET2 3 || fail "the window of the shortcut did not relay"
wine taskkill /f /im twinfeed.exe >/dev/null
grep -q '|from the window||' "$drive/TMP/twinfeed.log" || fail "no log in c:\\TMP"
# The service that the upgrade kept runs the new programs.
wine net start Twinfeed >/dev/null || fail "the kept service did not start"
qm put TEMP "after the upgrade" >/dev/null
wait_until 20 depth TEMP_TAGET2 4 || fail "the kept service did not relay"
wine net stop Twinfeed >/dev/null

# The uninstall: nothing installed is left, the service neither; the user's files stay.
uninstall_time=$(seconds wine msiexec /x 'C:\twinfeed.msi' /qn) || exit 1
[ -z "$(listed_versions)" ] || fail "an uninstall entry is left: $(listed_versions)"
wait_until 5 state_is "" || fail "the service is left: $(service_state)"
[ "$(on_path)" = 0 ] || fail "the install folder is left on the PATH"
[ -z "$(shortcut)" ] || fail "the shortcut is left"
left=$(cd "$installed" && find . -type f | sort | paste -sd ' ')
[ "$left" = ./twinfeed.ini ] || fail "Program Files\\Twinfeed holds more than the settings: $left"
kept=()
for file in TMP/twinfeed.log work/qmgr.db work/service.log ProgramData/Twinfeed/stdout.log; do
    [ -s "$drive/$file" ] || fail "the uninstall took the user's $file"
    kept+=("C:/$file")
done

# The PATH is an option.
wine msiexec /i 'C:\twinfeed.msi' /qn ADD_TO_PATH=0 || fail "the install without the PATH failed"
[ -x "$installed/twinfeed.com" ] || fail "ADD_TO_PATH=0 installed no console program"
[ "$(on_path)" = 0 ] || fail "ADD_TO_PATH=0 did not leave the PATH"
wine msiexec /x 'C:\twinfeed.msi' /qn || fail "the second uninstall failed"

echo "$TEST_NAME: $(basename "$msi"), $(stat -c %s "$msi") bytes: install $install_time s," \
    "upgrade $upgrade_time s, uninstall $uninstall_time s under wine; left in Program Files:" \
    "Twinfeed/${left#./}; the user's files kept, among them: ${kept[*]}"
