#!/usr/bin/env bash
# Runs the card_frames example as a Windows user without the board would: the program and
# vxhw.dll in a folder, first alone (the driver cannot find the card), then with the stand-in
# board library beside them (the frames reach the simulated board).
#   run_card_frames.sh FOLDER PROGRAM VXHW_DLL STANDIN_DLL RUNNER...
set -euo pipefail
folder=$1 program=$2 vxhw=$3 standin=$4
shift 4
rm -rf "$folder"
mkdir -p "$folder"
cp "$program" "$vxhw" "$folder/"
run() { (cd "$folder" && "$@" ./card_frames.exe); }

if out=$(run "$@" 2>&1 | tr -d "\r"; exit "${PIPESTATUS[0]}"); then
    echo "card_frames succeeded without a board library:"; echo "$out"; exit 1
fi
echo "$out"
echo "$out" | grep -q 'vxHwInitialize: status 3: Cannot find the card'

cp "$standin" "$folder/nidaq32.dll"
out=$(run "$@" 2>&1 | tr -d "\r")
echo "$out"
echo "$out" | grep -q '^card: Nidaq Version: [0-9a-f]*, National Instruments PCI-DIO-32HS, '
echo "$out" | grep -q '^frame 2: 765952 words sent$'
