/*
 * Checks how the choice between hardware and software drawing is made from a description of the
 * environment and a probe passed in as a function. Settings that already decide the matter are
 * used without calling the probe; an X display without such a setting is probed, and the
 * renderer's name and the kind of context decide. The tests supply both inputs, so no display or
 * graphics driver is needed.
 */
#include "TandroRenderKit/Process/DrawingBackend.h"

#include <gtest/gtest.h>

using namespace tandro;

namespace {

// A context that could be made. Passing false for direct gives the indirect case, where even a
// GPU's name leads to software.
GLProbeResult context(const char *renderer, bool direct = true)
{
    GLProbeResult result;
    result.contextMade = true;
    result.direct = direct;
    result.renderer = QString::fromLatin1(renderer);
    return result;
}

// Leaves contextMade at its default and gives only the reason for the failure, so there is no
// renderer name to judge by.
GLProbeResult noContext()
{
    GLProbeResult result;
    result.failure = QStringLiteral("the X server has no GLX");
    return result;
}

// An empty platform name is the default and is probed just as "xcb" is.
DrawingEnvironment xDisplay(const char *platform = "")
{
    DrawingEnvironment environment;
    environment.platform = QString::fromLatin1(platform);
    environment.hasX11Display = true;
    return environment;
}

} // namespace

TEST(DrawingBackend, XDisplayIsProbedAndSoftwareOrMissingGLDrawsInSoftware)
{
    struct Case {
        const char *name;
        GLProbeResult probe;
        DrawingBackend expected;
    };
    const Case cases[] = {
        {"GPU driver", context("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"),
         DrawingBackend::hardware},
        {"Intel", context("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), DrawingBackend::hardware},
        {"Xvfb llvmpipe", context("llvmpipe (LLVM 15.0.6, 256 bits)"), DrawingBackend::software},
        {"softpipe", context("softpipe"), DrawingBackend::software},
        {"classic swrast", context("Software Rasterizer"), DrawingBackend::software},
        {"remote X, indirect", context("NVIDIA GeForce GTX 1080/PCIe/SSE2", false), DrawingBackend::software},
        {"no GLX", noContext(), DrawingBackend::software},
    };
    for (const Case &c : cases) {
        // Counted rather than flagged, so that a second probe for one choice would fail the test
        // too.
        int probes = 0;
        const DrawingChoice choice = chooseDrawingBackend(xDisplay("xcb"), [&] {
            ++probes;
            return c.probe;
        });
        EXPECT_EQ(choice.backend, c.expected) << c.name;
        EXPECT_EQ(probes, 1) << c.name;
        EXPECT_FALSE(choice.reason.isEmpty()) << c.name;
    }
    // The reason names what was found, for the diagnostics line.
    EXPECT_TRUE(chooseDrawingBackend(xDisplay(), [] {
                    return context("llvmpipe (LLVM 15)");
                }).reason.contains(QLatin1String("llvmpipe")));
}

TEST(DrawingBackend, DecidedWithoutProbingWhereTheEnvironmentSays)
{
    struct Case {
        const char *name;
        DrawingEnvironment environment;
        DrawingBackend expected;
    };
    // Both forced environments have an X display, which would be probed if quickBackend were not
    // set.
    DrawingEnvironment forcedSoftware = xDisplay();
    forcedSoftware.quickBackend = QStringLiteral("software");
    DrawingEnvironment forcedHardware = xDisplay();
    forcedHardware.quickBackend = QStringLiteral("rhi");
    DrawingEnvironment wayland;
    wayland.waylandSession = true;
    // Nothing is set: with neither a display nor a session given, the choice is software without a
    // probe.
    DrawingEnvironment noDisplay;
    const Case cases[] = {
        {"QT_QUICK_BACKEND=software kept", forcedSoftware, DrawingBackend::software},
        {"another QT_QUICK_BACKEND kept", forcedHardware, DrawingBackend::hardware},
        {"offscreen", xDisplay("offscreen"), DrawingBackend::software},
        {"minimal", xDisplay("minimal"), DrawingBackend::software},
        {"wayland platform", xDisplay("wayland"), DrawingBackend::hardware},
        {"wayland session", wayland, DrawingBackend::hardware},
        {"xcb without DISPLAY", noDisplay, DrawingBackend::software},
    };
    for (const Case &c : cases) {
        // Checked apart from the backend, since a probe could lead to the expected backend as well
        // and go unnoticed.
        bool probed = false;
        const DrawingChoice choice = chooseDrawingBackend(c.environment, [&] {
            probed = true;
            return context("Some GPU");
        });
        EXPECT_EQ(choice.backend, c.expected) << c.name;
        EXPECT_FALSE(probed) << c.name;
    }
}

// Qt accepts options after a colon in the platform name, so "xcb:nograb" has to be treated as
// "xcb" and not as an unknown platform.
TEST(DrawingBackend, PlatformOptionsAfterAColonStillMeanX)
{
    const DrawingChoice choice =
        chooseDrawingBackend(xDisplay("xcb:nograb"), [] { return context("llvmpipe (LLVM 15.0.6, 256 bits)"); });
    EXPECT_EQ(choice.backend, DrawingBackend::software);
}
