// The kit's functions that the capture thread calls, loaded when the first frame is captured,
// so that a program that is never captured does not load the kit (and its window system and
// OpenGL libraries) at all.
#pragma once

#include <string>

#include "vx.h"

namespace vx::capture {

struct KitLibrary {
    unsigned (*initialize)(int);
    unsigned (*shutdown)();
    unsigned (*setDataFormat)(unsigned);
    unsigned (*setRenderMode)(int, int, int, int, int, int, int);
    unsigned (*renderBuffer)(const void *, unsigned short *);
    unsigned (*setFlag)(int, int);
    unsigned (*setNearFarClipPlanes)(double, double);
    unsigned (*setMinDepthFunc)(unsigned, unsigned, unsigned);
    unsigned (*setMaxDepthFunc)(unsigned, unsigned, unsigned);
    unsigned (*setMinDepths)(unsigned short);
    unsigned (*setMaxDepths)(unsigned short);
    unsigned (*setCallBackFunction)(VXframecallback);
    int (*emuProcessMessages)();
    unsigned (*emuSaveSnapshot)(const char *);
    unsigned (*emuSetOffscreen)(int);
    unsigned (*emuSetCamera)(float, float, float, float);
    void (*errorString)(unsigned, int, char *);
    unsigned (*saveMvdFile)(const char *, int, int, int, int, const void *, const char *);

    // The status text of a code, as the utility library words it.
    std::string statusText(unsigned status) const;
};

// Opens the utility library (which brings the core library) and finds every function. False
// with the loader's reason when something is missing.
bool loadKitLibrary(KitLibrary &kit, std::string &error);

} // namespace vx::capture
