// A program built as an MSVC user builds one (clang for the MSVC ABI, lld-link, the kit's
// .lib import libraries) that calls the decorated exports through the kit's own headers,
// which give them C++ linkage, and some plain ones. It needs no C runtime: its entry point
// is its own and its exit status says which step failed (0: all passed).
#include "vx.h"
#include "vxUtil.h"
#include "vxhw.h"

namespace {

bool same(const char *a, const char *b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

void ignoreMessage(const char *, const char *) {}

int run() {
    // Plain exports of the utility library.
    char text[64];
    vxUtilErrorString(VX_ERR_FILE_NOT_FOUND, sizeof text, text);
    if (text[0] == '\0') return 10;
    if (vxUtilGetNumberOfErrorCodes() != 16) return 11;

    // An MVD volume saved and read back into the program's own buffer (decorated export).
    unsigned int words[4 * 3 * 2];
    for (unsigned i = 0; i < 24; ++i)
        words[i] = (i * 0x08102000u) | (i % 20) * 32;
    if (vxUtilSaveMVDFile("msvc_client.mvd", MVD_WORD32, 4, 3, 2, words, "msvc") != VX_OK)
        return 20;
    unsigned int back[24] = {};
    char comment[16];
    int width = 4, height = 3, depth = 2;
    if (vxUtilLoadMVDFileNA("msvc_client.mvd", &width, &height, &depth, back, sizeof comment,
                            comment) != VX_OK)
        return 21;
    if (width != 4 || height != 3 || depth != 2 || !same(comment, "msvc")) return 22;
    for (int i = 0; i < 24; ++i)
        if (back[i] != words[i]) return 23;

    // A TGA image of the same words, read back as format 72 (decorated export).
    if (vxUtilSaveMVD32AsTGA("msvc_client.tga", 4, 3, words, "tga") != VX_OK) return 30;
    unsigned char pixels[4 * 3 * 4];
    int reason = -1;
    width = 4, height = 3;
    if (vxUtilLoadTGANA("msvc_client.tga", 72, &width, &height, pixels, 0, nullptr, &reason) !=
        VX_OK)
        return 31;
    if (width != 4 || height != 3) return 32;
    if (vxUtilLoadTGANA("msvc_client-missing.tga", 72, &width, &height, pixels, 0, nullptr,
                        &reason) != VX_ERR_FILE_NOT_FOUND)
        return 33;

    // The core library with its emulator offscreen, and its decorated redraw.
    vxEmuSetMessageHandler(ignoreMessage);
    if (vxEmuSetOffscreen(1) != VX_OK) return 40;
    if (vxInitialize(0) != VX_OK) return 41;
    int planes = 0;
    if (vxGet(VX_GET_NUM_PLANES, &planes) != VX_OK || planes != 20) return 42;
    if (vxUtilSetFullPlane() != VX_OK) return 43;
    if (vxEmuUpdateDisplay() != 0) return 44;
    if (vxShutdown() != VX_OK) return 45;

    // The card driver's plain exports.
    char error[64];
    if (vxHwGetLastErrorString(sizeof error, error) != VX_OK) return 50;
    return 0;
}

} // namespace

extern "C" int mainCRTStartup() {
    return run();
}
