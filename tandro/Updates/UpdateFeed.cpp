/*
 * Reads a release feed and ranks the versions in it. newestItem walks the XML once, collecting the
 * raw strings of one item at a time; itemOf turns them into a checked UpdateFeedItem or drops
 * them, and compareItems decides whether the result replaces the best so far. versionParts is the
 * one parser behind both the check and the comparison, so a version that itemOf lets through can
 * be compared later. Nothing is kept between calls.
 */
#include "tandro/Updates/UpdateFeed.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace tandro {

namespace {

// Surrounding blanks are dropped, but an empty part is no number, so "1..2" and "1." give nothing,
// as does "v1.2".
std::optional<QList<qint64>> versionParts(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<qint64> parts;
    for (const QString &part : trimmed.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        // toLongLong accepts a sign, so "+1" and "-1" have to be refused here.
        if (!ok || value < 0 || part.startsWith(QLatin1Char('+')))
            return std::nullopt;
        parts.append(value);
    }
    return parts;
}

struct RawItem {
    QString shortVersion, version, notes, link;
};

std::optional<UpdateFeedItem> itemOf(const RawItem &raw)
{
    UpdateFeedItem item;
    // "version" changes its meaning with the short version: "0.2.0" with "57" gives version 0.2.0,
    // build 57, while "0.2.0" alone as "version" is the version itself and the build stays empty.
    if (!raw.shortVersion.isEmpty()) {
        item.version = raw.shortVersion.trimmed();
        item.build = raw.version.trimmed();
    } else {
        item.version = raw.version.trimmed();
    }
    // An unreadable version costs the whole item, an unreadable build just the build.
    if (!versionParts(item.version))
        return std::nullopt;
    if (!item.build.isEmpty() && !versionParts(item.build))
        item.build.clear();
    const QUrl notes(raw.notes.isEmpty() ? raw.link.trimmed() : raw.notes.trimmed());
    if (notes.isValid() && (notes.scheme() == QStringLiteral("https") || notes.scheme() == QStringLiteral("http")))
        item.releaseNotes = notes;
    return item;
}

// Newer first: version, then build.
int compareItems(const UpdateFeedItem &a, const UpdateFeedItem &b)
{
    // A missing build compares as nothing and so counts as equal: 0.2.0 with build 57 is not newer
    // than 0.2.0 without a build.
    const int byVersion = UpdateFeed::compareVersions(a.version, b.version).value_or(0);
    if (byVersion != 0)
        return byVersion;
    return UpdateFeed::compareVersions(a.build, b.build).value_or(0);
}

} // namespace

std::optional<int> UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    const std::optional<QList<qint64>> left = versionParts(a);
    const std::optional<QList<qint64>> right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    // In "1.2" against "1.10" the second parts decide, 2 < 10, and give -1; comparing the text
    // would order them the other way.
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const qint64 l = i < left->size() ? left->at(i) : 0;
        const qint64 r = i < right->size() ? right->at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool UpdateFeed::isNewer(const UpdateFeedItem &item, const QString &version, const QString &build)
{
    return compareItems(item, {version, build, {}}) > 0;
}

std::optional<UpdateFeedItem> UpdateFeed::newestItem(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    std::optional<UpdateFeedItem> newest;
    // Set just between an item's start and end tags, so the channel's own link and other elements
    // outside an item are passed over.
    std::optional<RawItem> current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                current = RawItem{};
                continue;
            }
            if (!current)
                continue;
            if (name == QLatin1String("enclosure")) {
                for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                    if (attribute.name() == QLatin1String("shortVersionString"))
                        current->shortVersion = attribute.value().toString();
                    else if (attribute.name() == QLatin1String("version"))
                        current->version = attribute.value().toString();
                }
            } else if (name == QLatin1String("shortVersionString")) {
                // Reads on to the element's end tag. A child element inside it is an error to the
                // reader, which ends the loop and leaves no result.
                current->shortVersion = reader.readElementText();
            } else if (name == QLatin1String("version")) {
                current->version = reader.readElementText();
            } else if (name == QLatin1String("releaseNotesLink")) {
                current->notes = reader.readElementText();
            } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
                current->link = reader.readElementText();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && current) {
            // Strictly greater, so of two equal items the earlier one in the feed stays.
            if (const std::optional<UpdateFeedItem> item = itemOf(*current);
                item && (!newest || compareItems(*item, *newest) > 0))
                newest = item;
            current.reset();
        }
    }
    // An error after good items, as in a feed cut off midway, discards the newest found so far
    // too.
    if (reader.hasError())
        return std::nullopt;
    return newest;
}

} // namespace tandro
