#pragma once

#include <QString>

#include <functional>

namespace tandro {

// How Qt Quick (and with it every web view) draws: through the GPU, or in
// software. Hardware drawing on a display without a usable GPU leaves web
// views blank, so the choice is made per process before the application
// object exists.
enum class DrawingBackend { hardware, software };

// What an OpenGL context on the X display reported.
struct GLProbeResult {
    bool contextMade = false;
    bool direct = false;
    QString renderer; // GL_RENDERER
    QString failure;  // why no context was made
};

// The parts of the environment the choice depends on.
struct DrawingEnvironment {
    QString platform;     // QT_QPA_PLATFORM, empty when unset
    QString quickBackend; // QT_QUICK_BACKEND, empty when unset
    bool hasX11Display = false;
    bool waylandSession = false; // WAYLAND_DISPLAY set and the session says wayland

    static DrawingEnvironment current();
};

struct DrawingChoice {
    DrawingBackend backend = DrawingBackend::hardware;
    QString reason;
};

// True for renderers that draw on the CPU (llvmpipe, softpipe, swrast, ...).
bool isSoftwareGLRenderer(const QString &renderer);

// Decides from the environment; `probe` is called only when an X display
// has to be asked.
DrawingChoice chooseDrawingBackend(const DrawingEnvironment &environment, const std::function<GLProbeResult()> &probe);

// Makes a throw-away GLX context on $DISPLAY and reads its renderer. Loads
// libX11 and libGL at run time so a machine without them still starts.
GLProbeResult probeX11GL();

// Chooses, sets QT_QUICK_BACKEND=software when software was chosen, and
// writes one diagnostic line saying which and why. Call before the
// QApplication exists.
DrawingChoice applyDrawingBackend();

} // namespace tandro
