// A GLFW program for the capture tests: GLFW opens the OpenGL library itself and finds
// glXSwapBuffers with dlsym, so its swaps reach the capture only through that look-up. It
// clears a 200 x 150 window to black with a red rectangle nearer than the background and
// swaps until it is ended (or 5000 times).
#include <GLFW/glfw3.h>

#include <unistd.h>

#include <cstdio>

int main() {
    // A busy X server may refuse a connection for a moment.
    bool ready = false;
    for (int attempt = 0; attempt < 50 && !(ready = glfwInit()); ++attempt)
        usleep(20000);
    if (!ready) {
        std::fprintf(stderr, "glfw_scene: glfwInit failed\n");
        return 2;
    }
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow *window = glfwCreateWindow(200, 150, "glfw_scene", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "glfw_scene: no window\n");
        glfwTerminate();
        return 2;
    }
    glfwMakeContextCurrent(window);
    for (long frame = 0; frame < 5000 && !glfwWindowShouldClose(window); ++frame) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Rows 50 to 99 and columns 40 to 119 from the top left, at depth 0.25.
        glEnable(GL_SCISSOR_TEST);
        glScissor(40, 150 - 100, 80, 50);
        glClearColor(1, 0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
