#!/usr/bin/env bash
# Installs what is missing, builds the programs, writes the demo board into
# demo-board/ and runs the door on it as a local logon (the sysop at the
# console).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

board="$PWD/demo-board"
rm -rf "$board"
build/tools/ostrel-demo-board "$board" > "$board.env"
# shellcheck disable=SC1090
source "$board.env"
echo "Demo board written to $board"
echo "Drive mapping: OSTREL_DRIVE_C=$OSTREL_DRIVE_C  RA=$RA"

if [ -x build/door/ostrel ]; then
  echo "Starting the door as a local logon: Enter leaves the welcome screen, G ends the call."
  sleep 2
  cd "$board"
  exec "$OLDPWD/build/door/ostrel" "$board/OSTREL/OSTREL.CFG"
else
  echo "The door program is not part of this build yet; the demo board is ready for it."
fi
