#!/usr/bin/env bash
# Installs a Windows build into a temporary folder and packs it as a zip, checks what both
# hold, then builds an example against the installed kit with the build's toolchain (the
# CMake package) and runs it under Wine with only the kit's bin folder to find the DLLs in.
#   install_check_windows.sh BUILD_DIR SOURCE_DIR TOOLCHAIN_FILE
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
toolchain=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/vx
example=$source/examples/frame_with_depth

expected="bin/vx.dll bin/vxUtil.dll bin/vxhw.dll bin/vxtool.exe
include/vx.h include/vxUtil.h include/vxhw.h
lib/vx.dll.a lib/vxUtil.dll.a lib/vxhw.dll.a lib/vx.lib lib/vxUtil.lib lib/vxhw.lib
lib/cmake/vx/vxConfig.cmake lib/cmake/vx/vxConfigVersion.cmake lib/cmake/vx/vxTargets.cmake"

echo "== cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in $expected; do
    test -f "$prefix/$f" || { echo "missing after install: $f"; exit 1; }
done

echo "== cpack -G ZIP"
(cd "$work" && cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log")
zip=$(ls "$work"/package/*.zip)
echo "$(basename "$zip")"
listing=$(unzip -Z1 "$zip")
top=$(head -n 1 <<< "$listing" | cut -d/ -f1)
for f in $expected; do
    grep -qx "$top/$f" <<< "$listing" || { echo "missing in the zip: $f"; exit 1; }
done

echo "== an example against the installed CMake package"
cmake -S "$example" -B "$work/example" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/example" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
WINEPATH="Z:$prefix/bin" "$source/scripts/wine-run.sh" "$build/wine" \
    "$work/example/frame_with_depth.exe" --offscreen "$work/example.png"
test -s "$work/example.png"

echo "== the installed vxtool"
WINEPATH="Z:$prefix/bin" "$source/scripts/wine-run.sh" "$build/wine" "$prefix/bin/vxtool.exe" \
    --version
echo "install check passed"
