/*
 * Loads the kit's utility library at run time and fills a KitLibrary with its entry points, and
 * turns the library's status codes into text. loadKitLibrary opens the library once and looks up
 * each named function in turn, reporting only the first one that is missing. statusText calls
 * through the errorString entry, so it depends on a load that found that function.
 */
#include "kit_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace vx::capture {

// The buffer starts zeroed, so the result is an empty string if the library writes nothing, and it
// is capped at 127 characters.
std::string KitLibrary::statusText(unsigned status) const {
    char text[128] = {};
    errorString(status, int(sizeof text), text);
    return text;
}

bool loadKitLibrary(KitLibrary &kit, std::string &error) {
    // Found through this library's run path: beside it once installed, in the build tree
    // while building.
    void *library = dlopen(VXCAPTURE_KIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = dlerror();
        error = reason ? reason : "cannot open " VXCAPTURE_KIT_LIBRARY;
        return false;
    }
    bool complete = true;
    // The dlsym result is cast to the member's own pointer type through decltype. Lookup goes on
    // after a failure, so every member is set, with null where a function is missing, but error
    // keeps only the first missing name.
    auto find = [&](auto &entry, const char *name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
        if (!entry && complete) {
            complete = false;
            error = std::string(VXCAPTURE_KIT_LIBRARY) + " lacks " + name;
        }
    };
    find(kit.initialize, "vxInitialize");
    find(kit.shutdown, "vxShutdown");
    find(kit.setDataFormat, "vxSetDataFormat");
    find(kit.setRenderMode, "vxSetRenderMode");
    find(kit.renderBuffer, "vxRenderBuffer");
    find(kit.setFlag, "vxSetFlag");
    find(kit.setNearFarClipPlanes, "vxSetNearFarClipPlanes");
    find(kit.setMinDepthFunc, "vxSetMinDepthFunc");
    find(kit.setMaxDepthFunc, "vxSetMaxDepthFunc");
    find(kit.setMinDepths, "vxSetMinDepths");
    find(kit.setMaxDepths, "vxSetMaxDepths");
    find(kit.setCallBackFunction, "vxSetCallBackFunction");
    find(kit.emuProcessMessages, "vxEmuProcessMessages");
    find(kit.emuSaveSnapshot, "vxEmuSaveSnapshot");
    find(kit.emuSetOffscreen, "vxEmuSetOffscreen");
    find(kit.emuSetCamera, "vxEmuSetCamera");
    find(kit.errorString, "vxUtilErrorString");
    find(kit.saveMvdFile, "vxUtilSaveMVDFile");
    return complete; // the library stays loaded for the rest of the process
}

} // namespace vx::capture
