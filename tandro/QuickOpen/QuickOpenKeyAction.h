#pragma once

#include <optional>

namespace tandro {

// What a key pressed in the quick-open field asks of the model; the key
// alone decides, modifiers do not.
struct QuickOpenKeyAction {
    enum class Kind { moveSelection, completePath, commit, dismiss };

    Kind kind;
    int step = 0; // for moveSelection: -1 up, +1 down

    // None for every other key: the field edits its text with it.
    static std::optional<QuickOpenKeyAction> action(int qtKey);

    friend bool operator==(const QuickOpenKeyAction &, const QuickOpenKeyAction &) = default;
};

} // namespace tandro
