#pragma once

#include "support/Image.h"

#include <sys/types.h>

#include <optional>
#include <string>

struct xcb_connection_t;

namespace Vyr::Test {

/// Runs a private Xvfb, which DISPLAY names for as long as this lives. Throws when it cannot be started.
class XServer {
public:
    XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer();

    /// A visible window, named as creation parameters name one.
    void* OpenWindow(int width, int height);
    void Resize(void* window, int width, int height);
    /// What the server shows in the window.
    Image Capture(void* window);

private:
    void AwaitServer();

    pid_t mProcess = 0;
    std::optional<std::string> mFormerDisplay;
    xcb_connection_t* mConnection = nullptr;
};

} // namespace Vyr::Test
