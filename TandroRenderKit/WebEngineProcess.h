#pragma once

namespace tandro {

// What a process that shows web views must do before it creates its
// QApplication: register the render scheme, turn the engine's sandbox off
// only when running as root (Chromium refuses to start otherwise; normal users
// keep it), make the engine resolve no host name at all (no DNS prefetch or
// preconnect a document could ask for), choose software drawing where the
// display has no usable GPU, and share OpenGL contexts as the engine asks.
void prepareWebEngineProcess();

} // namespace tandro
