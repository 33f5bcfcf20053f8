# Checks of the Windows DLLs that both word sizes get: each DLL's export table against its
# documented names, and a program built for the MSVC ABI (clang, lld-link, the .lib import
# libraries) that calls the decorated exports through the kit's headers. The 64-bit build runs
# that program under Wine; the 32-bit one (this machine runs no 32-bit code) links it and
# checks what it imports.
find_program(VX_LLVM_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)
find_program(VX_CLANG NAMES clang clang-14 REQUIRED)
find_program(VX_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)

set(_vx_win_tests ${CMAKE_CURRENT_LIST_DIR})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_vx_bits 32)
    set(_vx_msvc_target i686-pc-windows-msvc)
    set(_vx_msvc_machine x86)
    set(_vx_util_exports vxUtil.x86.txt)
else()
    set(_vx_bits 64)
    set(_vx_msvc_target x86_64-pc-windows-msvc)
    set(_vx_msvc_machine x64)
    set(_vx_util_exports vxUtil.txt)
endif()

foreach(lib vx vxUtil vxhw)
    set(list ${lib}.txt)
    if(lib STREQUAL "vxUtil")
        set(list ${_vx_util_exports})
    endif()
    add_test(NAME exports_${lib}_dll
        COMMAND ${_vx_win_tests}/check_dll_exports.sh $<TARGET_FILE:${lib}>
                ${_vx_win_tests}/exports/${list})
    set_tests_properties(exports_${lib}_dll PROPERTIES LABELS exports TIMEOUT 30)
endforeach()

# The MSVC-ABI program, without a C runtime (its own entry point, no default libraries).
set(_vx_client_obj ${CMAKE_CURRENT_BINARY_DIR}/msvc_client.obj)
set(_vx_client ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/msvc_client.exe)
add_custom_command(OUTPUT ${_vx_client}
    COMMAND ${VX_CLANG} --target=${_vx_msvc_target} -std=c++17 -O1 -ffreestanding
            -fno-exceptions -fno-rtti -fno-stack-protector -Wall -Wextra -Werror
            -I${PROJECT_SOURCE_DIR}/core -I${PROJECT_SOURCE_DIR}/util -I${PROJECT_SOURCE_DIR}/hw
            -c ${_vx_win_tests}/msvc_client.cpp -o ${_vx_client_obj}
    COMMAND ${VX_LLD_LINK} /nologo /machine:${_vx_msvc_machine} /subsystem:console
            /entry:mainCRTStartup /nodefaultlib /out:${_vx_client} ${_vx_client_obj}
            ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/vx.lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/vxUtil.lib
            ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/vxhw.lib
    DEPENDS ${_vx_win_tests}/msvc_client.cpp ${PROJECT_SOURCE_DIR}/core/vx.h
            ${PROJECT_SOURCE_DIR}/util/vxUtil.h ${PROJECT_SOURCE_DIR}/hw/vxhw.h vx vxUtil vxhw
    COMMENT "MSVC-ABI client (${_vx_bits}-bit) against vx.lib, vxUtil.lib and vxhw.lib"
    VERBATIM)
add_custom_target(msvc_client ALL DEPENDS ${_vx_client})

if(_vx_bits EQUAL 64)
    add_test(NAME msvc_client COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${_vx_client}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(msvc_client PROPERTIES LABELS exports TIMEOUT 120)
else()
    # What the linked program imports: the decorated names of the 32-bit DLLs.
    add_test(NAME msvc_client_imports
        COMMAND sh -c "${VX_LLVM_READOBJ} --coff-imports '${_vx_client}' | grep -c -F -e '?vxEmuUpdateDisplay@@YAIXZ' -e '?vxUtilLoadMVDFileNA@@YAIPBDPAH11PAXHPAD@Z' -e '?vxUtilLoadTGANA@@YAIPBDIPAH1PAXHPAD1@Z' | grep -x 3")
    set_tests_properties(msvc_client_imports PROPERTIES LABELS exports TIMEOUT 30)
endif()

# The scene of the screenshot of the window and its dialogs (scripts/windows-screenshot.sh).
if(_vx_bits EQUAL 64)
    add_executable(screenshot_scene ${_vx_win_tests}/screenshot_scene.cpp)
    target_link_libraries(screenshot_scene PRIVATE vx_obj)
    target_include_directories(screenshot_scene PRIVATE ${PROJECT_SOURCE_DIR}/core)
endif()

# The card driver binds the board's driver library when it is initialised, never when it is
# loaded: vxhw.dll imports nothing from nidaq32.dll (it imports the loader's functions). The
# stand-ins export the board operations by ordinal alone, as the vendor's library does.
add_test(NAME vxhw_binds_the_board_library_at_run_time
    COMMAND sh -c "imports=$(${VX_LLVM_READOBJ} --coff-imports '$<TARGET_FILE:vxhw>'); echo \"$imports\" | grep -E '^ *Name:'; ! echo \"$imports\" | grep -qi nidaq32 && echo \"$imports\" | grep -q 'Symbol: LoadLibraryA' && echo \"$imports\" | grep -q 'Symbol: GetProcAddress'")
set_tests_properties(vxhw_binds_the_board_library_at_run_time PROPERTIES LABELS exports TIMEOUT 30)
add_test(NAME standin_ordinals
    COMMAND ${_vx_win_tests}/check_standin_ordinals.sh $<TARGET_FILE:nidaq32_standin>
            "2 8 36 38 40 44 46 48 49 202 203")
add_test(NAME standin_without_release_ordinals
    COMMAND ${_vx_win_tests}/check_standin_ordinals.sh
            $<TARGET_FILE:nidaq32_standin_without_release> "2 8 36 38 40 44 46 48 202 203")
set_tests_properties(standin_ordinals standin_without_release_ordinals
                     PROPERTIES LABELS exports TIMEOUT 30)
