#!/usr/bin/env bash
# Checks the export table of a stand-in board library: the board operations by ordinal alone
# (no names), plus the one named export for tests.
#   check_standin_ordinals.sh DLL "ORDINAL ..."
set -euo pipefail
dll=$1
want_ordinals=$2
# Slots of the table without an address are gaps between ordinals, not exports.
exports=$(llvm-readobj --coff-exports "$dll" |
          awk '/Ordinal:/ {o=$2} /Name:/ {n=$2} /RVA:/ {if ($2 != "0x0") print o, (n == "" ? "-" : n); n=""}')
nameless=$(echo "$exports" | awk '$2 == "-" {print $1}' | sort -n | xargs)
named=$(echo "$exports" | awk '$2 != "-" {print $2}' | xargs)
status=0
if [ "$nameless" != "$want_ordinals" ]; then
    echo "$dll exports by ordinal alone: '$nameless', expected '$want_ordinals'"
    status=1
fi
if [ "$named" != "vxStandInBoard" ]; then
    echo "$dll exports by name: '$named', expected 'vxStandInBoard' alone"
    status=1
fi
[ $status -eq 0 ] && echo "$(basename "$dll"): ordinals $nameless without names, and $named"
exit $status
