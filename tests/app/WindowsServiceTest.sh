#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# WindowsServiceTest.sh FOLDER: the service under wine's service control manager, run from the
# package's folder (FOLDER, the unpacked zip) on a fresh machine. Registered with relative paths
# and its settings in %ProgramData%\Twinfeed, it starts on demand through `net start`, relays while
# it runs with its output in files beside its settings, and stops through `net stop` as SIGTERM
# stops the relay on Linux: no STOP line, exit code 0. A fault stop with --restart-after 0 ends it
# with the service-specific exit code 1. Without a store named, it relays on the account's own.
# `twinfeed --uninstall-service` removes it.
set -euo pipefail
TEST_NAME=WindowsServiceTest
folder=$(realpath "$1")
# shellcheck source=tests/app/WindowsScene.sh
. "$(dirname "$0")/WindowsScene.sh"

cp -r "$folder" "$drive/Twinfeed"
QM='C:\Twinfeed\twinfeed-qm.exe'
twinfeed() { wine 'C:\Twinfeed\twinfeed.com' "$@"; }
service_files=$drive/ProgramData/Twinfeed
export TWINFEED_QM_STORE='C:\work\qmgr.db'
define_queues

# Registered: the paths made absolute, the store of TWINFEED_QM_STORE, the settings where the
# service keeps them, which it says are still to be written.
twinfeed --install-service --service-start demand --interval 50 --log relay.log >install.out ||
    fail "--install-service failed: $(cat install.out)"
grep -q '"C:\\Twinfeed\\twinfeed.exe" --service --store C:\\work\\qmgr.db --settings C:\\ProgramData\\Twinfeed\\twinfeed.ini --interval 50 --log C:\\work\\relay.log' install.out ||
    fail "not the service's command line: $(cat install.out)"
grep -q 'twinfeed.ini, which is not there yet' install.out || fail "no word of the settings: $(cat install.out)"
wait_until 5 state_is STOPPED || fail "the new service is $(service_state)"
twinfeed --install-service >again.out 2>&1 && fail "a second service was registered"
grep -q 'Twinfeed is not installed: ' again.out || fail "no reason for the refusal: $(cat again.out)"

# Started: it relays, and its output goes to its files.
auto_start_settings "$service_files/twinfeed.ini"
qm put TEMP first second >/dev/null
wine net start Twinfeed >/dev/null || fail "net start failed"
wait_until 5 state_is RUNNING || fail "the started service is $(service_state)"
wait_until 20 depth TEMP_TAGET2 2 || fail "the service did not relay: $(cat "$service_files"/*.log)"
qm put TEMP third >/dev/null
wait_until 20 depth TEMP_TAGET2 3 || fail "the service stopped relaying"
grep -q ' service: starts "C:\\Twinfeed\\twinfeed.com" --headless --start ' "$service_files/stderr.log" ||
    fail "no start in stderr.log"
grep -q ' relaying TEMP to TEMP_TAGET1 and TEMP_TAGET2 every 50 ms, log C:\\work\\relay.log' \
    "$service_files/stdout.log" || fail "no start line in stdout.log"

# Stopped as SIGTERM stops the relay: at once, by Ctrl+C (nothing killed), no STOP line.
stop_time=$(seconds wine net stop Twinfeed) || exit 1
wait_until 5 state_is STOPPED || fail "the stopped service is $(service_state)"
wait_until 5 codes_are "0 0" || fail "the stop gave the exit codes $(service_codes)"
grep -q 'did not end' "$service_files/stderr.log" && fail "the relay was killed"
[ "$(grep -c '|third||' relay.log)" = 1 ] || fail "the log lacks the last message"
grep -q '^STOP' relay.log && fail "a STOP line in the log"

# A fault with --restart-after 0: the service ends with the relay's exit status as its own code.
twinfeed --uninstall-service >/dev/null || fail "--uninstall-service failed"
printf 'TEMP\r\nNO_SUCH_QUEUE\r\nTEMP_TAGET2\r\nAVTO\r\n' >fault.ini
qm put TEMP "for a missing queue" >/dev/null
twinfeed --install-service --service-start demand --settings fault.ini --restart-after 0 >/dev/null ||
    fail "--install-service of the fault failed"
wine net start Twinfeed >/dev/null
wait_until 20 state_is STOPPED ||
    fail "the faulty relay's service is $(service_state): $(cat "$service_files/stderr.log")"
wait_until 5 codes_are "1066 1" || fail "the fault gave the exit codes $(service_codes)"
grep -q 'the relay ended with status 1; the service stops' "$service_files/stderr.log" ||
    fail "stderr.log does not say why it stopped"

# Without TWINFEED_QM_STORE or --store, the store is the service account's own, the one that
# twinfeed-qm of that account uses (wine runs services as the user who started it).
twinfeed --uninstall-service >/dev/null || fail "--uninstall-service failed"
unset TWINFEED_QM_STORE
define_queues
qm put TEMP "on the account's store" >/dev/null
twinfeed --install-service --service-start demand --settings "$service_files/twinfeed.ini" \
    --interval 50 >install.out || fail "--install-service without a store failed: $(cat install.out)"
grep -q -- '--store' install.out && fail "a store was registered: $(cat install.out)"
wine net start Twinfeed >/dev/null || fail "net start failed"
wait_until 20 depth TEMP_TAGET2 1 ||
    fail "the service did not relay on the account's store: $(cat "$service_files"/*.log)"
wine net stop Twinfeed >/dev/null

twinfeed --uninstall-service >/dev/null || fail "--uninstall-service failed"
wait_until 5 state_is "" || fail "the service is left: $(service_state)"
twinfeed --uninstall-service >/dev/null 2>&1 && fail "a missing service was removed"
echo "$TEST_NAME: net stop took $stop_time s under wine"
