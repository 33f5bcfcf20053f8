# Cross build for 64-bit Windows with MinGW-w64 (posix thread model, for std::mutex and
# std::thread). Libraries and headers come from the MinGW sysroot, programs from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
