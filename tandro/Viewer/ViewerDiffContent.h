#pragma once

#include <QString>

#include <variant>

namespace tandro {

// The diff state of one window's store: a patch to show, nothing to show, or
// a diff load under way with nothing shown before.
class ViewerDiffContent {
public:
    struct Unavailable {
        bool operator==(const Unavailable &) const = default;
    };
    struct Pending {
        bool operator==(const Pending &) const = default;
    };

    static ViewerDiffContent diff(QString patch) { return ViewerDiffContent(std::move(patch)); }
    static ViewerDiffContent unavailable() { return ViewerDiffContent(Unavailable{}); }
    static ViewerDiffContent pending() { return ViewerDiffContent(Pending{}); }

    bool isDiff() const { return std::holds_alternative<QString>(m_value); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(m_value); }
    bool isPending() const { return std::holds_alternative<Pending>(m_value); }
    // The patch text; empty unless isDiff().
    QString patch() const { return isDiff() ? std::get<QString>(m_value) : QString(); }

    bool operator==(const ViewerDiffContent &) const = default;

private:
    template <typename T> explicit ViewerDiffContent(T value) : m_value(std::move(value)) {}

    std::variant<QString, Unavailable, Pending> m_value;
};

} // namespace tandro
