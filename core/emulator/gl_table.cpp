// vxEmuLoadGL: opens the system OpenGL library and resolves every entry of the table, once per
// process. Until one attempt resolves all of them, every call tries again from the start and
// reports its failure again.
#include "emulator/gl_table.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstring>

#include "emulator/emulator.h"

namespace vx::emu {

namespace {

static_assert(glEntryIndex("glAccum") == 0);
static_assert(glEntryIndex("glViewport") == kGLNameCount - 1);
#if defined(_WIN32)
static_assert(glEntryIndex("wglChoosePixelFormat") == kGLNameCount);
static_assert(glEntryIndex("wglUseFontOutlinesW") == kEntryCount - 1);

// The system's own OpenGL library, never one of the same name beside the application: its
// full path in the system directory. Null when that path cannot be had.
const char *systemGLLibrary() {
    static char path[MAX_PATH];
    const char *file = "\\opengl32.dll";
    const UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n + std::strlen(file) >= MAX_PATH) return nullptr;
    std::strcpy(path + n, file);
    return path;
}

void *openLibrary(const char *path) {
    return path ? reinterpret_cast<void *>(LoadLibraryA(path)) : nullptr;
}

void *findEntry(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
static_assert(glEntryIndex("glXChooseFBConfig") == kGLNameCount);
static_assert(glEntryIndex("glXWaitX") == kEntryCount - 1);

// The system OpenGL library by its registered name; the dynamic loader takes it from the
// system's library directories.
const char *systemGLLibrary() {
    return "libGL.so.1";
}

void *openLibrary(const char *name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void *findEntry(void *library, const char *name) {
    return dlsym(library, name);
}
#endif

int glLoadPending = 1;
void *glLibrary = nullptr;
const char *glLibraryName = nullptr; // null: the system library

} // namespace

void *glEntryPoints[kEntryCount] = {};

bool glTableLoaded() {
    return glLoadPending == 0;
}

void setGLLibraryName(const char *name) {
    glLibraryName = name;
}

} // namespace vx::emu

int vxEmuLoadGL() {
    using namespace vx::emu;
    if (glLoadPending == 0) return 1;
    glLibrary = openLibrary(glLibraryName ? glLibraryName : systemGLLibrary());
    if (!glLibrary) {
        messageBox("Error", "Couldn't find OpenGL driver", MessageIcon::Error);
        return 0;
    }
    for (int i = 0; i < kEntryCount; ++i) {
        void *address = findEntry(glLibrary, glEntryNames[i]);
        if (!address) {
            char message[128];
            std::snprintf(message, sizeof message, "Couldn't GetProcAddress for %s\n",
                          glEntryNames[i]);
            messageBox("Error", message, MessageIcon::Error);
            return 0;
        }
        glEntryPoints[i] = address;
    }
    glLoadPending = 0;
    return 1;
}
