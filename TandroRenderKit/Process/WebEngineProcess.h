#pragma once

#include <QByteArray>

class QPalette;

namespace tandro {

// What a process that shows web views must do before it creates its
// QApplication: register the render scheme, turn the engine's sandbox off
// only when running as root (Chromium refuses to start otherwise; normal users
// keep it), make the engine resolve no host name at all (no DNS prefetch or
// preconnect a document could ask for), choose software drawing where the
// display has no usable GPU, keep the script engine's heap close to what is
// alive (see withJavaScriptFlag), and share OpenGL contexts as the engine asks.
void prepareWebEngineProcess();

// The engine's flags with `v8Flag` among the flags for its script engine
// (`--js-flags`), merged into a `--js-flags` already there; unchanged when
// the flag is there already.
QByteArray withJavaScriptFlag(const QByteArray &chromiumFlags, const QByteArray &v8Flag);

// What the same process does once its QApplication exists and before its
// first web view: take the desktop's light or dark preference (the portal's
// setting, else the palette's lightness) into the application's palette and
// follow it from then on (DesktopAppearance); windows and our own pages follow
// the palette (WebKitRenderSurface::followApplicationPalette). The engine's
// own dark preference, which pages nobody tells otherwise see (documents
// shown directly), is read once here and holds for the life of the process.
void followDesktopAppearance();

// Whether a palette is a dark one: its window colour is darker than mid grey.
bool isDarkPalette(const QPalette &palette);

} // namespace tandro
