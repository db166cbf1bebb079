#!/usr/bin/env bash
# Runs the Win32 build's tests under Wine, in a 32-bit prefix of the build
# directory, with the ANSI code page 1250 of the reference environment.
# Usage: scripts/wine-tests.sh BUILD_DIR [CTEST_ARGUMENTS...]   (inside xvfb-run)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
# Xvfb has no window manager: let Wine draw the dialog's frame itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
status=0
LC_ALL=cs_CZ.UTF-8 ctest --test-dir "$build" --output-on-failure "$@" || status=$?
wineserver -k || true
exit $status
