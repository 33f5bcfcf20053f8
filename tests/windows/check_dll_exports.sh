#!/usr/bin/env bash
# Compares the export table of a DLL (llvm-readobj --coff-exports) with the list of its
# documented exports: one name a line, a decorated name followed by a tab and the declaration
# that it must encode (llvm-undname for MSVC names, c++filt for GNU names).
set -euo pipefail
dll=$1
expected=$2
actual=$(llvm-readobj --coff-exports "$dll" | sed -n 's/^ *Name: //p' | sort)
want=$(grep -v '^#' "$expected" | cut -f1 | sed '/^$/d' | sort)
if [ "$actual" != "$want" ]; then
    echo "exports of $dll differ from $expected:"
    diff <(echo "$want") <(echo "$actual") || true
    exit 1
fi
status=0
while IFS=$'\t' read -r name declaration; do
    case "$name" in
    '?'*) decoded=$(llvm-undname "$name" | sed '/^$/d' | tail -n 1) ;;
    _Z*) decoded=$(c++filt "$name") ;;
    *) continue ;;
    esac
    if [ "$decoded" != "$declaration" ]; then
        echo "$name encodes '$decoded', not '$declaration'"
        status=1
    fi
done < <(grep -v '^#' "$expected")
[ $status -eq 0 ] && echo "$(echo "$actual" | wc -l) exports of $(basename "$dll") as documented"
exit $status
