#include "TandroKit/Files/DirectoryEnumeration.h"

#include "TandroKit/Foundation/FileNameCoding.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace tandro {

int compareFileNames(QStringView a, QStringView b)
{
    // Walk both names in runs: digit runs compare by value, everything else
    // character by character after case folding.
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < na && j < nb) {
        const QChar ca = a.at(i);
        const QChar cb = b.at(j);
        // Plain ASCII letters and marks, the usual case, without the Unicode
        // tables: same result, a fraction of the cost when sorting a folder.
        if (ca.unicode() < 0x80 && cb.unicode() < 0x80 && !(ca.unicode() >= '0' && ca.unicode() <= '9') &&
            !(cb.unicode() >= '0' && cb.unicode() <= '9')) {
            const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
            const char16_t fa = lower(ca.unicode());
            const char16_t fb = lower(cb.unicode());
            if (fa != fb)
                return fa < fb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        if (ca.isDigit() && cb.isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < na && a.at(ei).isDigit())
                ++ei;
            while (ej < nb && b.at(ej).isDigit())
                ++ej;
            // Skip leading zeros, then the longer run is the larger number.
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a.at(si) == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b.at(sj) == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            const auto value = [](QChar c) { return c.unicode() < 0x80 ? c.unicode() - '0' : c.digitValue(); };
            for (qsizetype k = 0; k < ei - si; ++k) {
                const int d = value(a.at(si + k)) - value(b.at(sj + k));
                if (d != 0)
                    return d < 0 ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        const char32_t fa = QChar::toCaseFolded(ca.unicode());
        const char32_t fb = QChar::toCaseFolded(cb.unicode());
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    // Equal in natural order ("a01" and "a1", "A" and "a"): exact spelling.
    return a < b ? -1 : (b < a ? 1 : 0);
}

namespace {

// Appends a byte string whose plain byte order (memcmp, then length) is
// compareFileNames' order for names of plain ASCII, which almost every name
// is: letters folded to lower case, each digit run as '0', the length of its
// number without leading zeros, then those digits. A run stands as '0'
// against any other character just as its first digit would, for no other
// ASCII character lies between '0' and '9'. Names equal under the key still
// differ in spelling, as in compareFileNames. False, with `out` as it was,
// for any other name or a number longer than a byte counts.
bool appendSortKey(const char *name, size_t size, std::string &out)
{
    const size_t before = out.size();
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < size;) {
        const char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.resize(before);
            return false;
        }
        if (!isDigit(c)) {
            out.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
            ++i;
            continue;
        }
        size_t end = i;
        while (end < size && isDigit(name[end]))
            ++end;
        size_t start = i;
        while (start + 1 < end && name[start] == '0')
            ++start;
        const size_t digits = end - start;
        if (digits > 255) {
            out.resize(before);
            return false;
        }
        out.push_back('0');
        out.push_back(static_cast<char>(static_cast<unsigned char>(digits)));
        out.append(name + start, digits);
        i = end;
    }
    return true;
}

} // namespace

namespace DirectoryEnumeration {

std::optional<std::vector<DirectoryEntry>> sortedEntries(const QString &folder, bool showHiddenFiles,
                                                         const FileReading &fileReader, const QString &pathBase)
{
    DIR *dir = ::opendir(encodeFileName(folder).constData());
    if (!dir)
        return std::nullopt;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString &prefix = pathBase.isEmpty() ? base : pathBase;

    // Sorting compares each name about log2(n) times: the keys are made once
    // per entry, into one buffer.
    struct SortItem {
        quint32 keyOffset;
        quint32 keyLength;
        quint32 index;
        bool hasKey;
    };
    std::vector<DirectoryEntry> entries;
    std::vector<SortItem> order;
    std::string keys;
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (!showHiddenFiles && raw[0] == '.')
            continue;
        const size_t size = std::strlen(raw);
        const size_t keyOffset = keys.size();
        const bool hasKey = appendSortKey(raw, size, keys);
        DirectoryEntry entry;
        if (hasKey) {
            // A plain ASCII name reads the same in every encoding.
            entry.path.reserve(prefix.size() + qsizetype(size));
            entry.path.append(prefix).append(QLatin1StringView(raw, qsizetype(size)));
        } else {
            entry.path = prefix + decodeFileName(raw);
        }
        entry.nameOffset = prefix.size();
        if (e->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Follows the link: a link to a folder lists as a folder.
            entry.isLink = true;
            entry.isFolder = fileReader.directoryExists(QString(base).append(entry.name()));
        }
        order.push_back({quint32(keyOffset), quint32(keys.size() - keyOffset), quint32(entries.size()), hasKey});
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);

    const char *keyData = keys.data();
    std::sort(order.begin(), order.end(), [&](const SortItem &x, const SortItem &y) {
        if (x.hasKey && y.hasKey) {
            const int c = std::memcmp(keyData + x.keyOffset, keyData + y.keyOffset, std::min(x.keyLength, y.keyLength));
            if (c != 0)
                return c < 0;
            if (x.keyLength != y.keyLength)
                return x.keyLength < y.keyLength;
            return entries[x.index].name() < entries[y.index].name();
        }
        return compareFileNames(entries[x.index].name(), entries[y.index].name()) < 0;
    });
    std::vector<DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const SortItem &item : order)
        sorted.push_back(std::move(entries[item.index]));
    return sorted;
}

std::optional<DirectoryContents> sortedContents(const QString &folder, bool showHiddenFiles,
                                                const FileReading &fileReader)
{
    auto entries = sortedEntries(folder, showHiddenFiles, fileReader);
    if (!entries)
        return std::nullopt;
    DirectoryContents contents;
    for (DirectoryEntry &entry : *entries)
        (entry.isFolder ? contents.folders : contents.files).append(std::move(entry.path));
    return contents;
}

} // namespace DirectoryEnumeration

} // namespace tandro
