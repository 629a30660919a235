#include "TandroKit/Files/DirectoryEnumeration.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace tandro {

int compareFileNames(const QString &a, const QString &b)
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
            for (qsizetype k = 0; k < ei - si; ++k) {
                const int d = a.at(si + k).digitValue() - b.at(sj + k).digitValue();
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

namespace DirectoryEnumeration {

std::optional<DirectoryContents> sortedContents(const QString &folder, bool showHiddenFiles,
                                                const FileReading &fileReader)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return std::nullopt;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    struct Entry {
        QString name;
        bool isFolder;
    };
    std::vector<Entry> entries;
    while (const dirent *e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!showHiddenFiles && name.startsWith(QLatin1Char('.')))
            continue;
        bool isFolder = false;
        if (e->d_type == DT_DIR) {
            isFolder = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Follows the link: a link to a folder lists as a folder.
            isFolder = fileReader.directoryExists(base + name);
        }
        entries.push_back({name, isFolder});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry &x, const Entry &y) { return compareFileNames(x.name, y.name) < 0; });
    DirectoryContents contents;
    for (const Entry &entry : entries)
        (entry.isFolder ? contents.folders : contents.files).append(base + entry.name);
    return contents;
}

} // namespace DirectoryEnumeration

} // namespace tandro
