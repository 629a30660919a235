#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

// What one file drop on the bookmark manager did: the files that became
// bookmarks and those refused, each in drop order, as they were dropped.
// Files already bookmarked (or dropped twice) are left out of both.
struct BookmarkDropOutcome {
    enum class Rejection { missing, folder, unsupported };

    struct Rejected {
        QString url;
        Rejection reason = Rejection::missing;
        bool operator==(const Rejected &) const = default;
    };

    QStringList added;
    QList<Rejected> rejected;

    static QString localizedReason(Rejection reason);
    // The manager's feedback line; none when nothing was refused.
    std::optional<QString> feedback() const;

    bool operator==(const BookmarkDropOutcome &) const = default;
};

} // namespace tandro
