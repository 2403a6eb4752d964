/*
 * Starts Xvfb as a child process, points DISPLAY at it, and opens, resizes and captures windows
 * over an xcb connection of its own. Calls that change a window end with a round trip, so the
 * server has handled them when they return. The destructor closes the connection, restores
 * DISPLAY, then stops and reaps the server.
 */
#include "opengl/XServer.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace Vyr::Test {
namespace {

template <class T>
auto Owned(T* reply) {
    // xcb gives a null reply on an error; a real one is allocated with malloc and has to be
    // released with free.
    if (!reply) {
        throw std::runtime_error("the X server refused a request");
    }
    return std::unique_ptr<T, decltype(&std::free)>(reply, &std::free);
}

xcb_window_t WindowID(void* window) {
    return static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace

XServer::XServer() {
    // The server picks a free display, and writes its number to the pipe once it is ready.
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    const std::string writingEnd = std::to_string(ends[1]);
    mProcess = fork();
    if (mProcess == 0) {
        // Ends the server if the test process dies without running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execlp("Xvfb", "Xvfb", "-displayfd", writingEnd.c_str(), "-screen", "0", "128x128x24", "-nolisten",
               "tcp", "-extension", "GLX", nullptr);
        _exit(EXIT_FAILURE);
    }
    // With this end still open here, the read below would never see the pipe close if the server
    // failed to start, and would wait for ever.
    close(ends[1]);
    std::string display = ":";
    for (char c = 0; read(ends[0], &c, 1) == 1 && c != '\n';) {
        display += c;
    }
    close(ends[0]);
    if (display == ":") {
        throw std::runtime_error("cannot start Xvfb");
    }

    if (const char* const former = std::getenv("DISPLAY")) {
        mFormerDisplay = former;
    }
    setenv("DISPLAY", display.c_str(), 1);
    // A null name makes xcb read DISPLAY, so the variable has to be set first.
    mConnection = xcb_connect(nullptr, nullptr);
}

XServer::~XServer() {
    xcb_disconnect(mConnection);
    mFormerDisplay ? setenv("DISPLAY", mFormerDisplay->c_str(), 1) : unsetenv("DISPLAY");
    kill(mProcess, SIGTERM);
    waitpid(mProcess, nullptr, 0);
}

void XServer::AwaitServer() {
    // Requests wait in a buffer. Asking for a reply sends them, and it arrives only after the
    // server has handled the earlier ones.
    Owned(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
}

void* XServer::OpenWindow(int width, int height) {
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
    const xcb_window_t window = xcb_generate_id(mConnection);
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, 0, nullptr);
    xcb_map_window(mConnection, window);
    AwaitServer();
    return reinterpret_cast<void*>(std::uintptr_t{window});
}

void XServer::Resize(void* window, int width, int height) {
    // The values follow the order of the mask bits, width before height.
    const int size[] = {width, height};
    xcb_configure_window(mConnection, WindowID(window), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    AwaitServer();
}

Image XServer::Capture(void* window) {
    const auto size =
        Owned(xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, WindowID(window)), nullptr));
    const auto request = xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, WindowID(window), 0, 0,
                                       size->width, size->height, ~0u);
    const auto image = Owned(xcb_get_image_reply(mConnection, request, nullptr));
    return Image(size->width, size->height, [&](int x, int y) {
        // Each pixel takes four bytes, blue first, so red is at offset 2.
        const std::uint8_t* const bgrx = xcb_get_image_data(image.get()) + 4 * (y * size->width + x);
        return Color(bgrx[2] / 255.0f, bgrx[1] / 255.0f, bgrx[0] / 255.0f, 1);
    });
}

} // namespace Vyr::Test
