# The Windows build (MinGW-w64): static runtime, DLLs named as the kit's users know them
# (vx.dll, vxUtil.dll, vxhw.dll) with the exports of a module-definition file, import libraries
# for MinGW (.dll.a) and for MSVC (.lib), and every program and DLL in one bin/ folder so that
# the DLLs are found when the tests run.

# windows.h without the min and max macros (std::min, std::max) and the rarely used headers.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# No MinGW runtime DLL has to ship beside the kit's DLLs (the toolchain files say so too).
add_link_options(-static)
# The assembler writes unaligned moves for every vector move: GCC does not align the stack of
# a Windows function to 32 or 64 bytes for the wide registers it spills there.
add_compile_options(-Wa,-muse-unaligned-vector-move)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # x87 arithmetic would round the depth and intensity tables differently.
    add_compile_options(-msse2 -mfpmath=sse)
    set(VX_WINDOWS_MACHINE i386)
else()
    set(VX_WINDOWS_MACHINE i386:x86-64)
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

find_program(VX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# Programs of the build run under Wine (tests, test discovery), in a prefix inside the build
# folder that the test command prepares (scripts/wine-prefix.sh).
set(VX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VX_WINE_PREFIX})

# vx_windows_dll(target def-file): names the DLL and its import libraries after the target,
# exports what the module-definition file lists, and makes the MSVC import library <target>.lib
# from the same file.
function(vx_windows_dll target def)
    target_sources(${target} PRIVATE ${def})
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" LINK_DEPENDS ${def})
    set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${target}.lib)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${VX_LLVM_DLLTOOL} -m ${VX_WINDOWS_MACHINE} -d ${def} -D ${target}.dll -l ${lib}
        COMMENT "MSVC import library ${target}.lib"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${lib})
    install(FILES ${lib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
