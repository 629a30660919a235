/*
 * Maps the keys quick open handles itself to actions and leaves the rest to the text field.
 */
#include "tandro/QuickOpen/QuickOpenKeyAction.h"

#include <Qt>

namespace tandro {

std::optional<QuickOpenKeyAction> QuickOpenKeyAction::action(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up:
        return QuickOpenKeyAction{Kind::moveSelection, -1};
    case Qt::Key_Down:
        return QuickOpenKeyAction{Kind::moveSelection, +1};
    case Qt::Key_Tab:
        return QuickOpenKeyAction{Kind::completePath};
    // Qt reports the main Return key and the keypad's Enter as different keys; both commit.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QuickOpenKeyAction{Kind::commit};
    case Qt::Key_Escape:
        return QuickOpenKeyAction{Kind::dismiss};
    default:
        return std::nullopt;
    }
}

} // namespace tandro
