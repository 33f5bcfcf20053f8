// A small OpenGL program with a known scene for the capture tests: three quads of pure red,
// green and blue at known distances in known pixel rectangles, drawn with GLX into a window
// and swapped with glXSwapBuffers, as any GLX program does. After every swap it checks that
// its own context is still current.
//
//   capture_scene [--size WxH] [--depths Z1,Z2,Z3] [--projection matrix|none] [--no-depth]
//                 [--clear GREY] [--frames N] [--until-file FILE] [--pid-file FILE]
//                 [--print-env]
//
// --projection matrix (the default) uses glFrustum (near 1, far 20) on the projection
// matrix; none draws the same picture with identity matrices, the clip coordinates computed
// here. The rectangles are given for a 320 x 240 window and scaled to the window's size.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

namespace {

constexpr double kNear = 1.0, kFar = 20.0;
constexpr double kRight = 0.5, kTop = 0.5; // the frustum at the near plane

struct Quad {
    int x0, y0, x1, y1; // pixel rectangle of a 320 x 240 window, top left origin, end exclusive
    float r, g, b;
};
const Quad kQuads[3] = {
    {20, 30, 120, 110, 1, 0, 0},
    {140, 60, 240, 140, 0, 1, 0},
    {200, 150, 300, 220, 0, 0, 1},
};

struct Settings {
    int width = 320, height = 240;
    double depths[3] = {2.0, 6.0, 10.0};
    bool matrix = true;
    bool depthBuffer = true;
    float clear = 0.0f;
    long frames = 5000; // ends a program that the capture failed to end
    std::string pidFile;
    std::string untilFile; // stop once this file exists
    bool printEnv = false;
};

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "capture_scene: %s\n", what);
    std::exit(2);
}

Settings parse(int argc, char **argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &s.width, &s.height) != 2) fail("bad --size");
        } else if (a == "--depths" && more) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &s.depths[0], &s.depths[1], &s.depths[2]) !=
                3)
                fail("bad --depths");
        } else if (a == "--projection" && more) {
            s.matrix = std::strcmp(argv[++i], "none") != 0;
        } else if (a == "--no-depth") {
            s.depthBuffer = false;
        } else if (a == "--clear" && more) {
            s.clear = float(std::atof(argv[++i]));
        } else if (a == "--frames" && more) {
            s.frames = std::atol(argv[++i]);
        } else if (a == "--until-file" && more) {
            s.untilFile = argv[++i];
        } else if (a == "--pid-file" && more) {
            s.pidFile = argv[++i];
        } else if (a == "--print-env") {
            s.printEnv = true;
        } else {
            fail("unknown argument");
        }
    }
    return s;
}

// The vertex of a pixel corner at eye distance z: eye coordinates (x, y, -z), or with
// `clip` the clip coordinates that glFrustum's matrix would give for them.
void vertex(const Settings &s, double px, double py, double z, bool clip) {
    const double ndcX = 2.0 * px / s.width - 1.0, ndcY = 1.0 - 2.0 * py / s.height;
    const double x = ndcX * z * kRight / kNear, y = ndcY * z * kTop / kNear;
    if (!clip) {
        glVertex3d(x, y, -z);
        return;
    }
    const double c = -(kFar + kNear) / (kFar - kNear), d = -2.0 * kFar * kNear / (kFar - kNear);
    glVertex4d(kNear / kRight * x, kNear / kTop * y, c * -z + d, z);
}

void draw(const Settings &s) {
    glViewport(0, 0, s.width, s.height);
    glClearColor(s.clear, s.clear, s.clear, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | (s.depthBuffer ? GL_DEPTH_BUFFER_BIT : 0));
    if (s.depthBuffer) glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (s.matrix) glFrustum(-kRight, kRight, -kTop, kTop, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double sx = s.width / 320.0, sy = s.height / 240.0;
    for (int i = 0; i < 3; ++i) {
        const Quad &q = kQuads[i];
        glColor3f(q.r, q.g, q.b);
        glBegin(GL_QUADS);
        vertex(s, q.x0 * sx, q.y1 * sy, s.depths[i], !s.matrix);
        vertex(s, q.x1 * sx, q.y1 * sy, s.depths[i], !s.matrix);
        vertex(s, q.x1 * sx, q.y0 * sy, s.depths[i], !s.matrix);
        vertex(s, q.x0 * sx, q.y0 * sy, s.depths[i], !s.matrix);
        glEnd();
    }
}

} // namespace

int main(int argc, char **argv) {
    const Settings s = parse(argc, argv);
    if (s.printEnv) {
        const char *preload = std::getenv("LD_PRELOAD");
        std::printf("LD_PRELOAD=%s\n", preload ? preload : "(unset)");
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "VXCAPTURE_", 10) == 0) std::printf("%s\n", *e);
        std::fflush(stdout);
    }
    if (!s.pidFile.empty()) {
        FILE *f = std::fopen(s.pidFile.c_str(), "w");
        if (!f) fail("cannot write the pid file");
        std::fprintf(f, "%ld\n", long(getpid()));
        std::fclose(f);
    }

    // A busy server may refuse a connection for a moment.
    Display *dpy = nullptr;
    for (int attempt = 0; attempt < 50 && !dpy; ++attempt) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) usleep(20000);
    }
    if (!dpy) fail("no X display");
    int depthAttribs[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
        8,        GLX_DEPTH_SIZE,   16,           None};
    int plainAttribs[] = {
        GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo *vi =
        glXChooseVisual(dpy, DefaultScreen(dpy), s.depthBuffer ? depthAttribs : plainAttribs);
    if (!vi) fail("no visual");
    if (!s.depthBuffer) {
        int bits = -1;
        glXGetConfig(dpy, vi, GLX_DEPTH_SIZE, &bits);
        if (bits != 0) fail("every visual has a depth buffer");
    }
    XSetWindowAttributes swa{};
    swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    Window win =
        XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, unsigned(s.width), unsigned(s.height),
                      0, vi->depth, InputOutput, vi->visual, CWColormap, &swa);
    XStoreName(dpy, win, "capture_scene");
    XMapWindow(dpy, win);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    if (!ctx || !glXMakeCurrent(dpy, win, ctx)) fail("no context");

    long frame = 0;
    for (; frame < s.frames; ++frame) {
        if (!s.untilFile.empty() && access(s.untilFile.c_str(), F_OK) == 0) break;
        draw(s);
        glXSwapBuffers(dpy, win);
        if (glXGetCurrentContext() != ctx || glXGetCurrentDrawable() != win)
            fail("the context was not current after a swap");
        if (glGetError() != GL_NO_ERROR) fail("an OpenGL error after a swap");
    }
    std::printf("capture_scene: %ld frames\n", frame);
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, ctx);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
