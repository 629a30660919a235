#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace tandro {

// The diff state of one window's store: a patch to show, nothing to show, or
// a diff load under way with nothing shown before. Nothing to show because
// the patch passed the size limit keeps the patch's length, and because the
// changes are not text (binary, or not UTF-8) or because the repository has
// no commit to compare with says so, so the page can say why there is no diff.
class ViewerDiffContent {
public:
    struct Unavailable {
        std::optional<qint64> tooLargeBytes;
        // Why there is nothing to show, when the page should say it.
        enum class Reason { unsaid, notText, noCommits };
        Reason reason = Reason::unsaid;
        bool operator==(const Unavailable &) const = default;
    };
    struct Pending {
        bool operator==(const Pending &) const = default;
    };

    static ViewerDiffContent diff(QString patch) { return ViewerDiffContent(std::move(patch)); }
    static ViewerDiffContent unavailable() { return ViewerDiffContent(Unavailable{}); }
    static ViewerDiffContent tooLarge(qint64 bytes) { return ViewerDiffContent(Unavailable{bytes}); }
    static ViewerDiffContent notText()
    {
        return ViewerDiffContent(Unavailable{std::nullopt, Unavailable::Reason::notText});
    }
    static ViewerDiffContent noCommits()
    {
        return ViewerDiffContent(Unavailable{std::nullopt, Unavailable::Reason::noCommits});
    }
    static ViewerDiffContent pending() { return ViewerDiffContent(Pending{}); }

    bool isDiff() const { return std::holds_alternative<QString>(m_value); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(m_value); }
    bool isPending() const { return std::holds_alternative<Pending>(m_value); }
    // The patch text; empty unless isDiff().
    QString patch() const { return isDiff() ? std::get<QString>(m_value) : QString(); }
    // The length of a patch too large to show (at least that), else none.
    std::optional<qint64> tooLargeBytes() const
    {
        return isUnavailable() ? std::get<Unavailable>(m_value).tooLargeBytes : std::nullopt;
    }

    // Whether the changes are there but are not text to show.
    bool isNotText() const { return reason() == Unavailable::Reason::notText; }
    // Whether the repository has no commit yet to compare with.
    bool isWithoutCommits() const { return reason() == Unavailable::Reason::noCommits; }

    bool operator==(const ViewerDiffContent &) const = default;

private:
    Unavailable::Reason reason() const
    {
        return isUnavailable() ? std::get<Unavailable>(m_value).reason : Unavailable::Reason::unsaid;
    }
    template <typename T> explicit ViewerDiffContent(T value) : m_value(std::move(value)) {}

    std::variant<QString, Unavailable, Pending> m_value;
};

} // namespace tandro
