#pragma once

#include <QString>

namespace tandro {

// The counter text of a find bar: "No matches" for none, else "2 of 7"
// (one-based). A current index outside the matches counts as the first.
class FindMatchCounter {
public:
    FindMatchCounter() = delete;

    static QString text(int currentIndex, int count);
};

} // namespace tandro
