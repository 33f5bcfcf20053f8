// Every state that glReadPixels depends on is read first and changed only where it differs
// from what the read-back needs; what was changed is set back afterwards, in reverse order.
#include "gl_readback.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "projection.h"

namespace vx::capture {

namespace {

#ifndef GL_PACK_INVERT_MESA
// Defined here only when the system headers lack the name, so that the extension's state can still
// be queried and reset.
#define GL_PACK_INVERT_MESA 0x8758
#endif
#ifndef GL_PACK_REVERSE_ROW_ORDER_ANGLE
#define GL_PACK_REVERSE_ROW_ORDER_ANGLE 0x93A4
#endif

// Entry points beyond OpenGL 1.1, the same for every context of the process.
struct Entries {
    // Each entry is null when glXGetProcAddressARB gives nothing for its name, and users check it
    // before calling.
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bindFramebufferEXT = nullptr;
    PFNGLGETSTRINGIPROC getStringi = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getAttachment = nullptr;
};

// call_once makes the lookup happen a single time even when several threads swap at once; every
// later call returns the same table.
const Entries &entries() {
    static Entries e;
    static std::once_flag once;
    std::call_once(once, [] {
        auto get = [](const char *name) {
            return glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name));
        };
        e.bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(get("glBindBuffer"));
        e.bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
        e.bindFramebufferEXT =
            reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(get("glBindFramebufferEXT"));
        e.getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(get("glGetStringi"));
        e.getAttachment = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC>(
            get("glGetFramebufferAttachmentParameteriv"));
    });
    return e;
}

class Extensions {
  public:
    // The names are kept with a space on each side, so has() matches only a whole name: " A B "
    // contains " A " but not a name that merely begins with "A". From 3.0 they are read one at a
    // time by index, and otherwise from the single GL_EXTENSIONS string.
    explicit Extensions(int major) {
        if (major >= 3) {
            GLint count = 0;
            glGetIntegerv(GL_NUM_EXTENSIONS, &count);
            // Without glGetStringi the list stays blank, so every has() then answers false.
            for (GLint i = 0; entries().getStringi && i < count; ++i) {
                const GLubyte *name = entries().getStringi(GL_EXTENSIONS, GLuint(i));
                if (name) list_ += ' ' + std::string(reinterpret_cast<const char *>(name));
            }
        } else if (const GLubyte *all = glGetString(GL_EXTENSIONS)) {
            list_ = ' ' + std::string(reinterpret_cast<const char *>(all));
        }
        list_ += ' ';
    }
    bool has(const char *name) const {
        return list_.find(' ' + std::string(name) + ' ') != std::string::npos;
    }

  private:
    std::string list_;
};

bool atLeast(const ContextFacts &f, int major, int minor) {
    // For example, a 2.1 context passes atLeast(1, 2) because 2 > 1, while 3.0 fails atLeast(3,
    // 2).
    return f.major > major || (f.major == major && f.minor >= minor);
}

// The pixel-store and pixel-transfer states that shape what glReadPixels writes, each with
// the value the read-back needs (OpenGL's initial values).
struct IntState {
    GLenum name;
    GLint wanted;
};
struct FloatState {
    GLenum name;
    GLfloat wanted;
};
// With alignment 4 and a row length of 0, rows of four-byte RGBA pixels or 32-bit depths come out
// packed with no padding, which matches buffers sized width x height.
constexpr IntState kPackStates[] = {
    {GL_PACK_SWAP_BYTES, 0}, {GL_PACK_LSB_FIRST, 0},   {GL_PACK_ROW_LENGTH, 0},
    {GL_PACK_SKIP_ROWS, 0},  {GL_PACK_SKIP_PIXELS, 0}, {GL_PACK_ALIGNMENT, 4},
};
// These exist only from OpenGL 1.2, so they are touched only when packImages is set.
constexpr IntState kPackImageStates[] = {{GL_PACK_IMAGE_HEIGHT, 0}, {GL_PACK_SKIP_IMAGES, 0}};
// Pixel-transfer states exist only in compatibility contexts, so readFramebuffer applies them only
// there. A depth scale or bias would change the depths that are read.
constexpr IntState kTransferIntStates[] = {
    {GL_MAP_COLOR, 0}, {GL_MAP_STENCIL, 0}, {GL_INDEX_SHIFT, 0}, {GL_INDEX_OFFSET, 0}};
constexpr FloatState kTransferFloatStates[] = {
    {GL_RED_SCALE, 1.0f},   {GL_GREEN_SCALE, 1.0f}, {GL_BLUE_SCALE, 1.0f}, {GL_ALPHA_SCALE, 1.0f},
    {GL_DEPTH_SCALE, 1.0f}, {GL_RED_BIAS, 0.0f},    {GL_GREEN_BIAS, 0.0f}, {GL_BLUE_BIAS, 0.0f},
    {GL_ALPHA_BIAS, 0.0f},  {GL_DEPTH_BIAS, 0.0f}};

// All listed states together come to 23 changes. Past the limit a state is left as it is rather
// than changed without a record.
constexpr int kMaxChanges = 32;

// The states changed for one read-back, to be set back.
class StateChanges {
  public:
    // The current value is read first, so a state that already has the wanted value is never
    // written and never restored.
    void intState(GLenum name, GLint wanted, bool pixelStore) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        if (value == wanted || count_ >= kMaxChanges) return;
        changes_[count_++] = {name, pixelStore, true, value, 0.0f};
        if (pixelStore)
            glPixelStorei(name, wanted);
        else
            glPixelTransferi(name, wanted);
    }
    void floatState(GLenum name, GLfloat wanted) {
        GLfloat value = 0.0f;
        glGetFloatv(name, &value);
        if (value == wanted || count_ >= kMaxChanges) return;
        changes_[count_++] = {name, false, false, 0, value};
        glPixelTransferf(name, wanted);
    }
    // Restores from the last change back to the first, undoing each one in reverse order.
    void restore() {
        while (count_ > 0) {
            const Change &c = changes_[--count_];
            if (c.pixelStore)
                glPixelStorei(c.name, c.intValue);
            else if (c.isInt)
                glPixelTransferi(c.name, c.intValue);
            else
                glPixelTransferf(c.name, c.floatValue);
        }
    }

  private:
    struct Change {
        GLenum name;
        bool pixelStore; // glPixelStore, else glPixelTransfer
        // Chooses between glPixelTransferi and glPixelTransferf when a transfer state is set back.
        bool isInt;
        GLint intValue;
        GLfloat floatValue;
    };
    Change changes_[kMaxChanges];
    int count_ = 0;
};

// The window's framebuffer bound for reading, with the read buffer chosen; set back on
// restore().
class ReadTarget {
  public:
    // Binds the window's framebuffer (0) for reading and unbinds any pixel-pack buffer, because
    // with one bound glReadPixels would take the pointer as an offset into it. The old bindings
    // are remembered; a recorded 0 means nothing was changed.
    explicit ReadTarget(const ContextFacts &f) : facts_(f) {
        const Entries &e = entries();
        // Separate read bindings (3.0, ARB_framebuffer_object or EXT_framebuffer_blit) leave the
        // program's draw framebuffer untouched. With EXT_framebuffer_object alone, a single
        // binding serves both drawing and reading.
        if (f.framebuffers == ContextFacts::Framebuffers::Separate && e.bindFramebuffer) {
            glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer_);
            if (framebuffer_ != 0) e.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        } else if (f.framebuffers == ContextFacts::Framebuffers::Combined && e.bindFramebufferEXT) {
            glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer_);
            if (framebuffer_ != 0) e.bindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        }
        if (f.packBuffer && e.bindBuffer) {
            glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
            if (packBuffer_ != 0) e.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
    }

    // Which buffers the window has, asked of the framebuffer now bound for reading.
    void windowBuffers(bool &doubleBuffered, bool &hasDepth) const {
        const Entries &e = entries();
        if (facts_.framebuffers == ContextFacts::Framebuffers::Separate && e.getAttachment) {
            GLint back = GL_NONE, depth = GL_NONE;
            // On the default framebuffer, a missing back or depth buffer reports GL_NONE as its
            // object type.
            e.getAttachment(GL_READ_FRAMEBUFFER, GL_BACK_LEFT,
                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &back);
            e.getAttachment(GL_READ_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                            &depth);
            doubleBuffered = back != GL_NONE;
            hasDepth = depth != GL_NONE;
        } else {
            // Without separate read framebuffers the window's framebuffer is bound for
            // drawing too, which these queries describe.
            GLboolean db = GL_FALSE;
            glGetBooleanv(GL_DOUBLEBUFFER, &db);
            GLint bits = 0;
            glGetIntegerv(GL_DEPTH_BITS, &bits);
            doubleBuffered = db == GL_TRUE;
            hasDepth = bits > 0;
        }
    }

    void chooseBuffer(GLenum wanted) {
        // Only a read buffer that differs from the wanted one is changed and later set back.
        glGetIntegerv(GL_READ_BUFFER, &readBuffer_);
        if (GLenum(readBuffer_) != wanted) {
            glReadBuffer(wanted);
            readBufferChanged_ = true;
        }
    }

    void restore() {
        const Entries &e = entries();
        if (readBufferChanged_) glReadBuffer(GLenum(readBuffer_));
        if (packBuffer_ != 0) e.bindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer_));
        if (framebuffer_ != 0) {
            if (facts_.framebuffers == ContextFacts::Framebuffers::Separate)
                e.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer_));
            else
                e.bindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(framebuffer_));
        }
    }

  private:
    const ContextFacts &facts_;
    GLint framebuffer_ = 0;
    GLint packBuffer_ = 0;
    GLint readBuffer_ = 0;
    bool readBufferChanged_ = false;
};

} // namespace

// Reads major and minor from the leading number of the GL_VERSION string; for example "4.6.0"
// gives 4 and 6. The caller probes again only when the current context changes.
ContextFacts probeContext(const void *context) {
    ContextFacts f;
    f.context = context;
    if (const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION))) {
        char *end = nullptr;
        f.major = int(std::strtol(version, &end, 10));
        if (end && *end == '.') f.minor = int(std::strtol(end + 1, nullptr, 10));
    }
    const Extensions ext(f.major);
    // The profile mask is used from 3.2, ARB_compatibility for 3.1, and in 3.0 every context that
    // is not forward-compatible counts as compatibility.
    if (f.major >= 3) {
        GLint flags = 0;
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
        const bool forwardCompatible = (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) != 0;
        if (atLeast(f, 3, 2)) {
            GLint mask = 0;
            glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
            f.compatibility = (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
        } else if (f.minor == 1) {
            f.compatibility = ext.has("GL_ARB_compatibility");
        } else {
            f.compatibility = !forwardCompatible;
        }
    }
    f.packImages = atLeast(f, 1, 2);
    f.packBuffer = atLeast(f, 2, 1) || ext.has("GL_ARB_pixel_buffer_object") ||
                   ext.has("GL_EXT_pixel_buffer_object");
    if (atLeast(f, 3, 0) || ext.has("GL_ARB_framebuffer_object") ||
        ext.has("GL_EXT_framebuffer_blit"))
        f.framebuffers = ContextFacts::Framebuffers::Separate;
    else if (ext.has("GL_EXT_framebuffer_object"))
        f.framebuffers = ContextFacts::Framebuffers::Combined;
    f.packInvertMesa = ext.has("GL_MESA_pack_invert");
    return f;
}

bool readFramebuffer(const ContextFacts &facts, int width, int height, RawFrame &frame) {
    if (width <= 0 || height <= 0) return false;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Both buffers are sized before any GL state is touched, so a failed allocation returns false
    // with the context left as it was.
    try {
        frame.rgba.resize(pixels * 4);
        frame.depth.resize(pixels);
    } catch (const std::bad_alloc &) {
        return false;
    }
    frame.width = width;
    frame.height = height;

    // The target is set up before the state changes and restored after them, so the whole sequence
    // unwinds in reverse order.
    ReadTarget target(facts);
    bool doubleBuffered = true, hasDepth = true;
    target.windowBuffers(doubleBuffered, hasDepth);
    // Called before the swap is passed on, so in a double-buffered window the finished frame is
    // still in the back buffer.
    target.chooseBuffer(doubleBuffered ? GL_BACK : GL_FRONT);

    StateChanges changes;
    for (const IntState &s : kPackStates)
        changes.intState(s.name, s.wanted, true);
    if (facts.packImages)
        for (const IntState &s : kPackImageStates)
            changes.intState(s.name, s.wanted, true);
    if (facts.packInvertMesa) changes.intState(GL_PACK_INVERT_MESA, 0, true);
    if (facts.compatibility) {
        for (const IntState &s : kTransferIntStates)
            changes.intState(s.name, s.wanted, false);
        for (const FloatState &s : kTransferFloatStates)
            changes.floatState(s.name, s.wanted);
    }

    // Rows come back bottom-up, starting from the lower left corner; layoutFrame turns them
    // around. A Mesa pack invert is held at 0 above so that this order holds.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    // 32-bit depths come back without conversion from the usual depth buffers; the capture
    // thread narrows them to 16 bits.
    if (hasDepth)
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, frame.depth.data());
    // Without depth the depth buffer keeps whatever it held before, and layoutFrame does not read
    // it.
    frame.hasDepth = hasDepth;

    changes.restore();
    target.restore();
    return true;
}

bool projectionPlanes(const ContextFacts &facts, double &nearPlane, double &farPlane) {
    // Only a compatibility context has the fixed-function projection matrix. Otherwise this
    // returns false, and the caller reports that the planes were not found.
    if (!facts.compatibility) return false;
    double m[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    return nearFarOfProjection(m, nearPlane, farPlane);
}

} // namespace vx::capture
