/*
 * Defines probeValue as 1; probeNextValue calls the probeValue of a library loaded later, through
 * RTLD_NEXT, or returns -1 when none is found.
 */
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) int probeValue() {
    return 1;
}

extern "C" __attribute__((visibility("default"))) int probeNextValue() {
    auto next = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "probeValue"));
    return next ? next() : -1;
}
