# Cross build for 32-bit Windows with MinGW-w64 (posix thread model). This machine cannot run
# 32-bit programs: the build is compiled and its export tables checked, never run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
