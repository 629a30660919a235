#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace tandro {

// One release the feed offers.
struct UpdateFeedItem {
    QString version; // the marketing version ("0.2.0")
    QString build;   // the build number, when the feed gives one
    QUrl releaseNotes;
    friend bool operator==(const UpdateFeedItem &, const UpdateFeedItem &) = default;
};

// The update feed: an RSS 2.0 channel whose items each carry a version —
// elements or <enclosure> attributes named "shortVersionString" (the
// marketing version) and "version" (the build number, or the marketing
// version when there is no short one), in any namespace — and a release
// notes page ("releaseNotesLink", else the item's <link>; http and https
// only).
namespace UpdateFeed {

// The newest item; nothing when the XML is not well formed or no item has
// a readable version.
std::optional<UpdateFeedItem> newestItem(const QByteArray &xml);

// Compares dotted version numbers part by part as numbers, a missing part
// counting as 0 ("1.2" == "1.2.0" < "1.10"): negative, zero or positive.
// Nothing when either is not made of numbers and dots.
std::optional<int> compareVersions(const QString &a, const QString &b);

// Whether `item` is newer than the running version and build.
bool isNewer(const UpdateFeedItem &item, const QString &version, const QString &build);

} // namespace UpdateFeed

} // namespace tandro
