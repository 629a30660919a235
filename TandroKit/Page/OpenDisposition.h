#pragma once

#include <Qt>

namespace tandro {

// Where an opened file goes. The numbers are stored and passed between
// components: keep them.
enum class OpenDisposition {
    currentTab = 0,
    newTab = 1,
    newWindow = 2,
    slideWindow = 3,
};

// From the modifier keys of a click: Ctrl is the command key here. Without it
// the current tab; Ctrl a new tab; Ctrl+Shift a new window. Never the slide window.
constexpr OpenDisposition openDisposition(bool commandKey, bool shiftKey)
{
    if (!commandKey)
        return OpenDisposition::currentTab;
    return shiftKey ? OpenDisposition::newWindow : OpenDisposition::newTab;
}

inline OpenDisposition openDisposition(Qt::KeyboardModifiers modifiers)
{
    return openDisposition(modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier));
}

} // namespace tandro
