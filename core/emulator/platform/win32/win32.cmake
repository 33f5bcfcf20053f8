# The emulator's platform layer on Windows: Win32 for the window, its menu, the dialogs and the
# message boxes, WGL (through the entry-point table) for the OpenGL context, the resources
# (menu, dialogs, icons) compiled into vx.dll. Snapshots are written with stb_image_write
# (Debian's libstb-dev), as no libpng is built for Windows here.
find_path(VX_STB_INCLUDE_DIR stb_image_write.h PATHS /usr/include/stb NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(_vx_win32 ${CMAKE_CURRENT_LIST_DIR})
target_sources(vx_obj PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../platform_hooks.cpp
    ${_vx_win32}/win32_platform.cpp
    ${_vx_win32}/win32_dialogs.cpp
    ${_vx_win32}/vx.rc)
target_include_directories(vx_obj SYSTEM PRIVATE ${VX_STB_INCLUDE_DIR})
target_link_libraries(vx_obj PUBLIC opengl32 glu32 gdi32 user32)
set_property(SOURCE ${_vx_win32}/vx.rc APPEND PROPERTY OBJECT_DEPENDS
    ${_vx_win32}/emulator.ico ${_vx_win32}/about.ico)
