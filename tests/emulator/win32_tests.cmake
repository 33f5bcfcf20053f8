# Emulator suites on Windows, under Wine in the test X server. The suites that hold for both
# the window on the screen and the offscreen emulator run a second time offscreen
# (VX_TEST_OFFSCREEN=1: the hidden window drawing into a framebuffer object).
find_path(VX_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)

function(vx_add_offscreen_run target timeout)
    gtest_discover_tests(${target}
        TEST_PREFIX "offscreen."
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS emulator TIMEOUT ${timeout} ENVIRONMENT "VX_TEST_OFFSCREEN=1")
endfunction()

# A stand-in for opengl32.dll with every OpenGL 1.1 function of the entry-point table and no
# WGL function, for the loader's failure test. It lives outside bin/, or the imports of the
# programs there would bind to it instead of the system's, and has a name of its own, or Wine
# would load its built-in opengl32.dll in its place.
file(STRINGS ${PROJECT_SOURCE_DIR}/core/emulator/gl_table.h _vx_gl_lines
     REGEX "^    \"gl[A-Z][A-Za-z0-9]*\",$")
set(_vx_fake_def "LIBRARY partial_opengl32.dll\nEXPORTS\n")
foreach(line ${_vx_gl_lines})
    string(REGEX REPLACE "^    \"(gl[A-Za-z0-9]*)\",$" "\\1" name "${line}")
    if(NOT name MATCHES "^glX")
        string(APPEND _vx_fake_def "    ${name} = fakeEntry\n")
    endif()
endforeach()
set(_vx_fakegl ${CMAKE_CURRENT_BINARY_DIR}/fakegl)
file(WRITE ${_vx_fakegl}/partial_opengl32.def "${_vx_fake_def}")
file(WRITE ${_vx_fakegl}/fake_entry.c "void fakeEntry(void) {}\n")
add_library(fake_opengl32 SHARED ${_vx_fakegl}/fake_entry.c ${_vx_fakegl}/partial_opengl32.def)
set_target_properties(fake_opengl32 PROPERTIES OUTPUT_NAME partial_opengl32 PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${_vx_fakegl} ARCHIVE_OUTPUT_DIRECTORY ${_vx_fakegl})
file(RELATIVE_PATH _vx_fake_relative ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
     ${_vx_fakegl}/partial_opengl32.dll)

# The store kernels and their row bookkeeping (no drawing).
vx_add_test(emulator_device_tests emulator
    SOURCES device_store_test.cpp
    LIBS vx_obj)

# The entry-point table and its failures.
vx_add_test(emulator_loader_tests emulator
    SOURCES gl_loader_test.cpp
    LIBS vx_obj)
target_compile_definitions(emulator_loader_tests PRIVATE
    VX_PARTIAL_OPENGL="${_vx_fake_relative}")
add_dependencies(emulator_loader_tests fake_opengl32)
vx_add_offscreen_run(emulator_loader_tests 120)

# The process that "Exit" ends.
add_executable(emulator_helper emulator_helper.cpp)
target_link_libraries(emulator_helper PRIVATE vx_obj)
target_include_directories(emulator_helper PRIVATE ${PROJECT_SOURCE_DIR}/core
                           ${CMAKE_CURRENT_SOURCE_DIR})

# Pictures, menu, start-up and teardown, snapshots and the application's WGL context, with the
# window on the screen and offscreen.
vx_add_test(emulator_tests emulator
    SOURCES picture_test.cpp menu_test.cpp lifecycle_test.cpp wgl_context_test.cpp
    LIBS vx_obj opengl32 gdi32
    TIMEOUT 300)
target_include_directories(emulator_tests SYSTEM PRIVATE ${VX_STB_INCLUDE_DIR})
add_dependencies(emulator_tests emulator_helper)
vx_add_offscreen_run(emulator_tests 300)

# The Win32 window itself: title, class, placement, close box, system commands, camera keys
# sent with SendInput, the dialogs and the resources they come from. The key state is one for
# the whole (Wine) desktop, which every redraw of every emulator test polls: these cases run
# alone.
vx_add_test(emulator_win32_tests emulator
    SOURCES win32_window_test.cpp
    LIBS vx_obj
    TIMEOUT 300
    PROPERTIES RUN_SERIAL TRUE)
