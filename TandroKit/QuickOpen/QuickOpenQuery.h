#pragma once

#include <QString>

namespace tandro {

// What the text of the quick-open field asks for: nothing (show the initial
// candidates), a fuzzy match against the collected candidates, or a typed
// path whose folder is listed.
struct QuickOpenQuery {
    enum class Kind { empty, fuzzy, path };

    Kind kind = Kind::empty;
    QString text; // the fuzzy text (white space removed) or the path as typed

    // A text is a path when it starts with "/", "~", "./" or "../" (or is
    // "." or ".."); white space around it is ignored. Anything else is fuzzy
    // ("src/main" included: people type path pieces as fuzzy queries).
    static QuickOpenQuery classify(const QString &text);

    bool operator==(const QuickOpenQuery &) const = default;
};

} // namespace tandro
