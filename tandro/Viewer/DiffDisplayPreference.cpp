/*
 * Holds the diff layout read from the user defaults at construction, and on each assignment
 * updates the held value, writes it out and then tells observers if it differs.
 */
#include "tandro/Viewer/DiffDisplayPreference.h"

#include "TandroKit/Foundation/SettingKeys.h"
#include "TandroKit/Foundation/UserDefaults.h"

namespace tandro {

namespace {
const QString kLayoutKey = SettingKeys::sourceDiffLayout.key();
}

DiffDisplayPreference::DiffDisplayPreference(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults),
      m_layout(ViewerDiffBridge::layoutFromStoredValue(
          defaults.string(kLayoutKey).value_or(SettingKeys::sourceDiffLayout.fallback)))
{}

void DiffDisplayPreference::setLayout(ViewerDiffBridge::Layout layout)
{
    // Compared before the assignment below, which would make the two equal.
    const bool changed = layout != m_layout;
    m_layout = layout;
    m_defaults.setString(kLayoutKey, ViewerDiffBridge::storedValue(layout));
    // Emitted last, so a slot that calls layout() already gets the new value.
    if (changed)
        emit layoutChanged();
}

} // namespace tandro
