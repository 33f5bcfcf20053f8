// The library that vxcapture preloads into a program: it takes the program's glXSwapBuffers,
// also where the program looks the function up itself (glXGetProcAddress, glXGetProcAddressARB
// and dlsym, as programs built on SDL or GLFW do), and passes every call on to the real one
// after the capture has had its look. At load it takes its options from the environment and
// removes them, and itself from LD_PRELOAD, so that the program's children are not captured.
#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "capture_options.h"
#include "capture_session.h"
#include "capturer.h"
#include "status_record.h"
#include "thread_guard.h"

#define VXCAPTURE_EXPORT extern "C" __attribute__((visibility("default")))
#define VXCAPTURE_HIDDEN extern "C" __attribute__((visibility("hidden")))

using vx::capture::say;

namespace {

using DlsymFn = void *(*)(void *, const char *);
using SwapFn = void (*)(Display *, GLXDrawable);
using GetProcFn = __GLXextFuncPtr (*)(const GLubyte *);

// The capture of this process; made at load, never destroyed (threads may use it until the
// process is gone).
struct Runtime {
    vx::capture::Options options;
    vx::capture::StatusRecord *status = nullptr;
    vx::capture::CaptureSession *session = nullptr;
    vx::capture::Capturer *capturer = nullptr;
    pid_t pid = 0;
};
Runtime *g_runtime = nullptr;

DlsymFn realDlsym() {
    static const DlsymFn real = [] {
        void *found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!found) found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<DlsymFn>(found);
    }();
    return real;
}

// The real functions come after this library in the search order: from the OpenGL library
// it links, or from another preloaded library that takes them on.
template <typename Fn> Fn nextFunction(const char *name) {
    DlsymFn real = realDlsym();
    return real ? reinterpret_cast<Fn>(real(RTLD_NEXT, name)) : nullptr;
}
SwapFn realSwap() {
    static const SwapFn fn = nextFunction<SwapFn>("glXSwapBuffers");
    return fn;
}
GetProcFn realGetProcAddress() {
    static const GetProcFn fn = nextFunction<GetProcFn>("glXGetProcAddress");
    return fn;
}
GetProcFn realGetProcAddressARB() {
    static const GetProcFn fn = nextFunction<GetProcFn>("glXGetProcAddressARB");
    return fn;
}

void endProgram() {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) return;
    g_runtime->status->note(vx::capture::kEventFrameLimit);
    // The last frames are converted and the kit shut down before anything of the process
    // goes.
    g_runtime->session->finish();
    std::exit(0);
}

} // namespace

VXCAPTURE_HIDDEN void vxcaptureSwapBuffers(Display *display, GLXDrawable drawable);
VXCAPTURE_HIDDEN __GLXextFuncPtr vxcaptureGetProcAddress(const GLubyte *name);
VXCAPTURE_HIDDEN __GLXextFuncPtr vxcaptureGetProcAddressARB(const GLubyte *name);

namespace {

// The wrappers this library hands out for a name, or null.
void *ownFunction(const char *name) {
    if (!name || std::strncmp(name, "glX", 3) != 0) return nullptr;
    if (std::strcmp(name, "glXSwapBuffers") == 0)
        return reinterpret_cast<void *>(&vxcaptureSwapBuffers);
    if (std::strcmp(name, "glXGetProcAddressARB") == 0)
        return reinterpret_cast<void *>(&vxcaptureGetProcAddressARB);
    if (std::strcmp(name, "glXGetProcAddress") == 0)
        return reinterpret_cast<void *>(&vxcaptureGetProcAddress);
    return nullptr;
}

struct link_map *linkMapOf(const void *address) {
    Dl_info info;
    struct link_map *map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP)) return nullptr;
    return map;
}

// dlsym(RTLD_NEXT, name) as the caller would have had it without this wrapper in between:
// the first definition in the objects loaded after the caller. (Asked from here, RTLD_NEXT
// would mean "after this library".)
void *nextDefinition(const void *caller, const char *name) {
    DlsymFn real = realDlsym();
    struct link_map *callerMap = linkMapOf(caller);
    if (!callerMap) return real(RTLD_NEXT, name);
    for (struct link_map *map = callerMap->l_next; map; map = map->l_next) {
        if (!map->l_name || !*map->l_name) continue;
        void *handle = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) continue;
        void *found = real(handle, name);
        dlclose(handle);
        // Only a definition in this very object counts; its dependencies come later.
        if (found && linkMapOf(found) == map) return found;
    }
    return nullptr;
}

void onForkChild() {
    // The child has no capture thread; it captures nothing and reports nothing.
    if (g_runtime) g_runtime->capturer->disable();
}

bool loaded(const char *library) {
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

void onExit() {
    Runtime *rt = g_runtime;
    if (!rt || getpid() != rt->pid) return;
    rt->session->finish();
    vx::capture::StatusRecord &status = *rt->status;
    if (status.seen.load() == 0) {
        if (loaded("libvulkan.so.1")) status.note(vx::capture::kEventUsesVulkan);
        if (loaded("libEGL.so.1")) status.note(vx::capture::kEventUsesEgl);
    }
    // Under the vxcapture command, the command reports.
    if (rt->options.statusFd < 0)
        std::fprintf(stderr, "%s\n",
                     vx::capture::summaryLine(status, program_invocation_short_name,
                                              rt->options.every, rt->options.mvdPath)
                         .c_str());
}

vx::capture::StatusRecord *mapStatus(int fd) {
    void *memory =
        mmap(nullptr, sizeof(vx::capture::StatusRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd); // the program's children must not have it
    if (memory == MAP_FAILED) return nullptr;
    auto *record = static_cast<vx::capture::StatusRecord *>(memory);
    if (record->magic != vx::capture::StatusRecord::kMagic) {
        munmap(memory, sizeof(vx::capture::StatusRecord));
        return nullptr;
    }
    return record;
}

__attribute__((constructor)) void loadCapture() {
    Dl_info self;
    const std::string path = dladdr(reinterpret_cast<void *>(&loadCapture), &self) && self.dli_fname
                                 ? self.dli_fname
                                 : "libvxcapture.so";
    if (const char *preload = std::getenv("LD_PRELOAD")) {
        const std::string rest = vx::capture::withoutPreload(preload, path);
        if (rest.empty())
            unsetenv("LD_PRELOAD");
        else
            setenv("LD_PRELOAD", rest.c_str(), 1);
    }
    std::vector<std::string> errors;
    auto *rt = new (std::nothrow) Runtime;
    if (!rt) return;
    rt->options = vx::capture::takeOptionsFromEnvironment(errors);
    for (const std::string &e : errors)
        say(e);
    if (rt->options.statusFd >= 0) rt->status = mapStatus(rt->options.statusFd);
    if (!rt->status) {
        rt->options.statusFd = -1;
        rt->status = new (std::nothrow) vx::capture::StatusRecord;
    }
    if (!rt->status) return;
    rt->status->loaded.store(1);
    rt->pid = getpid();
    rt->session = new (std::nothrow)
        vx::capture::CaptureSession(rt->options, *rt->status, program_invocation_short_name);
    if (!rt->session) return;
    rt->capturer = new (std::nothrow) vx::capture::Capturer(rt->options, *rt->status, *rt->session);
    if (!rt->capturer) return;
    g_runtime = rt;
    std::atexit(onExit);
    pthread_atfork(nullptr, nullptr, onForkChild);
}

} // namespace

// ---- The wrappers -------------------------------------------------------------------------

VXCAPTURE_HIDDEN void vxcaptureSwapBuffers(Display *display, GLXDrawable drawable) {
    const SwapFn real = realSwap();
    bool &guard = vx::capture::captureGuard();
    if (guard || !g_runtime) {
        if (real) real(display, drawable);
        return;
    }
    g_runtime->session->holdIfEnding();
    guard = true;
    g_runtime->capturer->beforeSwap(display, drawable);
    if (real) real(display, drawable);
    if (g_runtime->capturer->frameLimitReached()) endProgram();
    guard = false;
}

VXCAPTURE_HIDDEN __GLXextFuncPtr vxcaptureGetProcAddress(const GLubyte *name) {
    if (void *own = ownFunction(reinterpret_cast<const char *>(name)))
        return reinterpret_cast<__GLXextFuncPtr>(own);
    const GetProcFn real = realGetProcAddress();
    return real ? real(name) : nullptr;
}

VXCAPTURE_HIDDEN __GLXextFuncPtr vxcaptureGetProcAddressARB(const GLubyte *name) {
    if (void *own = ownFunction(reinterpret_cast<const char *>(name)))
        return reinterpret_cast<__GLXextFuncPtr>(own);
    const GetProcFn real = realGetProcAddressARB();
    return real ? real(name) : nullptr;
}

VXCAPTURE_EXPORT void glXSwapBuffers(Display *display, GLXDrawable drawable)
    __attribute__((alias("vxcaptureSwapBuffers")));
VXCAPTURE_EXPORT __GLXextFuncPtr glXGetProcAddress(const GLubyte *name)
    __attribute__((alias("vxcaptureGetProcAddress")));
VXCAPTURE_EXPORT __GLXextFuncPtr glXGetProcAddressARB(const GLubyte *name)
    __attribute__((alias("vxcaptureGetProcAddressARB")));

// A program that looks an OpenGL function up by name gets the wrapper; a look-up of the next
// definition (RTLD_NEXT, as other wrappers do) gets the truth.
VXCAPTURE_EXPORT void *dlsym(void *handle, const char *name) noexcept {
    const DlsymFn real = realDlsym();
    if (!real) return nullptr;
    if (handle == RTLD_NEXT) return nextDefinition(__builtin_return_address(0), name);
    void *found = real(handle, name);
    if (found) {
        if (void *own = ownFunction(name)) return own;
    }
    return found;
}
