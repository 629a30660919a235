/*
 * Settles whether Qt Quick draws through the GPU or on the CPU. applyDrawingBackend reads the
 * environment, lets chooseDrawingBackend decide and passes a software choice on through
 * QT_QUICK_BACKEND. The decision goes from cheap to costly: an explicit setting, then the platform
 * name, then a GLX probe of the X display. The probe only reports what it found; the chooser
 * judges it. Since the chooser gets the environment and the probe as arguments, it can run without
 * a display.
 */
#include "TandroRenderKit/Process/DrawingBackend.h"

#include "TandroKit/Foundation/Logging.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace tandro {

DrawingEnvironment DrawingEnvironment::current()
{
    DrawingEnvironment environment;
    environment.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    environment.quickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
    // A variable set to an empty string counts as unset.
    environment.hasX11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    environment.waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
                                 qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    return environment;
}

bool isSoftwareGLRenderer(const QString &renderer)
{
    // Matched anywhere in the name and in any case, since drivers add details: "llvmpipe (LLVM
    // ...)" is caught by its first word.
    static const char *const softwareNames[] = {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"};
    for (const char *name : softwareNames) {
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

DrawingChoice chooseDrawingBackend(const DrawingEnvironment &environment, const std::function<GLProbeResult()> &probe)
{
    // An explicit setting wins and skips the probe; a value other than "software" is reported as
    // hardware.
    if (!environment.quickBackend.isEmpty()) {
        const auto backend =
            environment.quickBackend == QLatin1String("software") ? DrawingBackend::software : DrawingBackend::hardware;
        return {backend, QStringLiteral("QT_QUICK_BACKEND=%1 set in the environment").arg(environment.quickBackend)};
    }
    // "xcb:option=..." names the platform before the first colon.
    const QString platform = environment.platform.section(QLatin1Char(':'), 0, 0);
    // The prefix also covers names such as "wayland-egl". The session counts only when no platform
    // is named, so "xcb" inside a Wayland session goes on to the X checks.
    if (platform.startsWith(QLatin1String("wayland")) || (platform.isEmpty() && environment.waylandSession))
        return {DrawingBackend::hardware, QStringLiteral("Wayland display; the compositor's GPU is used")};
    // Platforms such as "offscreen" or "minimal" end here; past this line the platform is empty or
    // "xcb".
    if (!platform.isEmpty() && platform != QLatin1String("xcb"))
        return {DrawingBackend::software, QStringLiteral("platform %1 has no screen to draw on").arg(platform)};
    if (!environment.hasX11Display)
        return {DrawingBackend::software, QStringLiteral("no X display")};

    const GLProbeResult result = probe();
    // Tested first, because the probe fills in the other two fields only once a context is
    // current.
    if (!result.contextMade)
        return {DrawingBackend::software,
                QStringLiteral("no OpenGL context on the X display (%1)").arg(result.failure)};
    if (!result.direct)
        return {DrawingBackend::software,
                QStringLiteral("OpenGL on the X display is indirect (%1)").arg(result.renderer)};
    if (isSoftwareGLRenderer(result.renderer))
        return {DrawingBackend::software,
                QStringLiteral("OpenGL renderer \"%1\" draws on the CPU").arg(result.renderer)};
    return {DrawingBackend::hardware, QStringLiteral("OpenGL renderer \"%1\"").arg(result.renderer)};
}

namespace {

// Xlib and GLX entry points, by their C signatures with opaque pointers, so
// that no X11 header (and its macros) is needed.
using XErrorHandlerFn = int (*)(void *, void *);
using XOpenDisplayFn = void *(*)(const char *);
using XDefaultScreenFn = int (*)(void *);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
using XSyncFn = int (*)(void *, int);
using XFreeFn = int (*)(void *);
using GlXQueryExtensionFn = int (*)(void *, int *, int *);
using GlXChooseFBConfigFn = void **(*)(void *, int, const int *, int *);
using GlXCreateNewContextFn = void *(*)(void *, void *, int, void *, int);
using GlXCreatePbufferFn = unsigned long (*)(void *, void *, const int *);
using GlXMakeContextCurrentFn = int (*)(void *, unsigned long, unsigned long, void *);
using GlXIsDirectFn = int (*)(void *, void *);
using GlXDestroyPbufferFn = void (*)(void *, unsigned long);
using GlXDestroyContextFn = void (*)(void *, void *);
using GlGetStringFn = const unsigned char *(*)(unsigned);

// These values belong to the GLX and OpenGL binary interface and must match it exactly.
constexpr int glxDrawableType = 0x8010;
constexpr int glxPbufferBit = 0x0004;
constexpr int glxRenderType = 0x8011;
constexpr int glxRgbaBit = 0x0001;
constexpr int glxRgbaType = 0x8014;
constexpr int glxPbufferHeight = 0x8040;
constexpr int glxPbufferWidth = 0x8041;
constexpr unsigned glRenderer = 0x1F01;

// An X error during the probe must not end the process (Xlib's default
// handler exits); it only marks the probe as failed.
bool probeXError = false;
int recordXError(void *, void *)
{
    // Xlib hands its error handler no user data, so the result goes through a global; two probes
    // must not overlap.
    probeXError = true;
    return 0;
}

template <typename Fn> Fn symbol(void *library, const char *name)
{
    // Gives null for a name the library lacks; the caller tests for that.
    return reinterpret_cast<Fn>(::dlsym(library, name));
}

} // namespace

GLProbeResult probeX11GL()
{
    GLProbeResult result;
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call, and
    // RTLD_LOCAL keeps its symbols out of later lookups.
    void *x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void *gl = x11 ? ::dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!x11 || !gl) {
        result.failure = QStringLiteral("libX11 or libGL missing");
        return result;
    }
    const auto openDisplay = symbol<XOpenDisplayFn>(x11, "XOpenDisplay");
    const auto defaultScreen = symbol<XDefaultScreenFn>(x11, "XDefaultScreen");
    const auto setErrorHandler = symbol<XSetErrorHandlerFn>(x11, "XSetErrorHandler");
    const auto sync = symbol<XSyncFn>(x11, "XSync");
    const auto xFree = symbol<XFreeFn>(x11, "XFree");
    const auto queryExtension = symbol<GlXQueryExtensionFn>(gl, "glXQueryExtension");
    const auto chooseFBConfig = symbol<GlXChooseFBConfigFn>(gl, "glXChooseFBConfig");
    const auto createNewContext = symbol<GlXCreateNewContextFn>(gl, "glXCreateNewContext");
    const auto createPbuffer = symbol<GlXCreatePbufferFn>(gl, "glXCreatePbuffer");
    const auto makeContextCurrent = symbol<GlXMakeContextCurrentFn>(gl, "glXMakeContextCurrent");
    const auto isDirect = symbol<GlXIsDirectFn>(gl, "glXIsDirect");
    const auto destroyPbuffer = symbol<GlXDestroyPbufferFn>(gl, "glXDestroyPbuffer");
    const auto destroyContext = symbol<GlXDestroyContextFn>(gl, "glXDestroyContext");
    const auto getString = symbol<GlGetStringFn>(gl, "glGetString");
    // Tested together, so that everything below can call these pointers unchecked.
    if (!openDisplay || !defaultScreen || !setErrorHandler || !sync || !xFree || !queryExtension || !chooseFBConfig ||
        !createNewContext || !createPbuffer || !makeContextCurrent || !isDirect || !destroyPbuffer || !destroyContext ||
        !getString) {
        result.failure = QStringLiteral("libX11 or libGL lacks GLX 1.3");
        return result;
    }

    // A null name means the display in $DISPLAY.
    void *display = openDisplay(nullptr);
    if (!display) {
        result.failure = QStringLiteral("the X display does not answer");
        return result;
    }
    int errorBase = 0;
    int eventBase = 0;
    if (!queryExtension(display, &errorBase, &eventBase)) {
        result.failure = QStringLiteral("the X server has no GLX");
        return result;
    }
    probeXError = false;
    // The handler is process-wide, so the previous one is kept and put back at the end.
    const XErrorHandlerFn previousHandler = setErrorHandler(recordXError);
    // GLX attribute lists are name and value pairs closed by a 0.
    const int configAttributes[] = {glxDrawableType, glxPbufferBit, glxRenderType, glxRgbaBit, 0};
    int configCount = 0;
    void **configs = chooseFBConfig(display, defaultScreen(display), configAttributes, &configCount);
    if (configs && configCount > 0) {
        // The last argument asks for direct rendering, but GLX may still return an indirect
        // context, hence the isDirect question below.
        void *context = createNewContext(display, configs[0], glxRgbaType, nullptr, 1);
        // A 1 by 1 pbuffer gives the context something to draw on without a window appearing.
        const int pbufferAttributes[] = {glxPbufferWidth, 1, glxPbufferHeight, 1, 0};
        const unsigned long pbuffer = context ? createPbuffer(display, configs[0], pbufferAttributes) : 0;
        // X errors arrive later than the calls that cause them. Waiting for the server here makes
        // probeXError final before it is read; otherwise a refused pbuffer could go unnoticed.
        sync(display, 0);
        if (context && pbuffer && !probeXError && makeContextCurrent(display, pbuffer, pbuffer, context)) {
            result.contextMade = true;
            result.direct = isDirect(display, context) != 0;
            // glGetString needs a current context. A null answer leaves the name empty, which
            // matches no software renderer.
            if (const unsigned char *renderer = getString(glRenderer))
                result.renderer = QString::fromLatin1(reinterpret_cast<const char *>(renderer));
            // Released before it is destroyed, as GLX puts off destroying a context that is still
            // current.
            makeContextCurrent(display, 0, 0, nullptr);
        } else {
            result.failure = QStringLiteral("context or pbuffer refused");
        }
        if (pbuffer)
            destroyPbuffer(display, pbuffer);
        if (context)
            destroyContext(display, context);
        // Frees the array only; the configurations in it belong to the display.
        xFree(configs);
    } else {
        result.failure = QStringLiteral("no pbuffer-capable RGBA configuration");
    }
    // Errors from the destroy calls must reach recordXError while it is still installed; the
    // default handler would end the process.
    sync(display, 0);
    setErrorHandler(previousHandler);
    // The connection stays open: an X server with no other client (Xvfb)
    // resets when its last client leaves and refuses the application's own
    // connection meanwhile. The libraries stay loaded too: unloading a GL
    // driver is not safe, and Qt loads the same ones again.
    return result;
}

DrawingChoice applyDrawingBackend()
{
    const DrawingEnvironment environment = DrawingEnvironment::current();
    const DrawingChoice choice = chooseDrawingBackend(environment, probeX11GL);
    // A hardware choice writes nothing, and a value that was already set is left as it is.
    if (choice.backend == DrawingBackend::software && environment.quickBackend.isEmpty())
        qputenv("QT_QUICK_BACKEND", "software");
    qCInfo(lcRender).noquote() << (choice.backend == DrawingBackend::software ? "drawing in software:"
                                                                              : "drawing with the GPU:")
                               << choice.reason;
    return choice;
}

} // namespace tandro
