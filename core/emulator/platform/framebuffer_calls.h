// The calls that make and use a framebuffer object, which the platforms that draw without a
// visible window look up from the driver while their context is current.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace vx::emu {

struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    // `lookup(name)` gives the driver's address of a function (void *), or null. The core
    // names, else those of EXT_framebuffer_object; false when either set is incomplete.
    template <typename Lookup> bool load(Lookup lookup) {
        return loadWith(lookup, "") || loadWith(lookup, "EXT");
    }

  private:
    template <typename Fn, typename Lookup>
    static bool find(Fn &fn, Lookup &lookup, const char *name, const char *suffix) {
        char full[64];
        std::snprintf(full, sizeof full, "%s%s", name, suffix);
        fn = reinterpret_cast<Fn>(lookup(full));
        return fn != nullptr;
    }
    template <typename Lookup> bool loadWith(Lookup &l, const char *s) {
        return find(genFramebuffers, l, "glGenFramebuffers", s) &&
               find(bindFramebuffer, l, "glBindFramebuffer", s) &&
               find(deleteFramebuffers, l, "glDeleteFramebuffers", s) &&
               find(genRenderbuffers, l, "glGenRenderbuffers", s) &&
               find(bindRenderbuffer, l, "glBindRenderbuffer", s) &&
               find(deleteRenderbuffers, l, "glDeleteRenderbuffers", s) &&
               find(renderbufferStorage, l, "glRenderbufferStorage", s) &&
               find(framebufferRenderbuffer, l, "glFramebufferRenderbuffer", s) &&
               find(checkFramebufferStatus, l, "glCheckFramebufferStatus", s);
    }
};

} // namespace vx::emu
