/*
 * Cuts typed path text at its last slash and turns the part before it into a cleaned folder path,
 * by plain text work without looking at the disk. With base /a/b, "../src/ma" gives the parent
 * text "../src/", the folder /a/src and the fragment "ma".
 */
#include "tandro/QuickOpen/PathModeSplit.h"

#include <QDir>

namespace tandro {

std::optional<PathModeSplit> PathModeSplit::make(const QString &pathText, const std::optional<QString> &baseDirectory,
                                                 const QString &home)
{
    // Without the added slash a lone "~" would become a fragment looked up in the base folder
    // instead of naming the home folder.
    const QString text = pathText == QLatin1String("~") ? QStringLiteral("~/") : pathText;
    PathModeSplit split;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        split.parentText = text.left(slash + 1);
        split.fragment = text.mid(slash + 1);
    } else {
        split.fragment = text;
    }
    const std::optional<QString> directory = resolve(split.parentText, baseDirectory, home);
    if (!directory)
        return std::nullopt;
    split.parentDirectory = *directory;
    return split;
}

std::optional<QString> PathModeSplit::resolve(const QString &directoryText, const std::optional<QString> &baseDirectory,
                                              const QString &home)
{
    // Text without a slash names no folder, so the base folder is listed.
    if (directoryText.isEmpty())
        return baseDirectory ? std::optional<QString>(QDir::cleanPath(*baseDirectory)) : std::nullopt;
    if (directoryText.startsWith(QLatin1Char('~'))) {
        // The size test comes first, so that a bare "~" is not indexed past its end.
        if (directoryText.size() > 1 && directoryText[1] != QLatin1Char('/'))
            return std::nullopt;
        return QDir::cleanPath(home + directoryText.mid(1));
    }
    if (directoryText.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(directoryText);
    if (!baseDirectory)
        return std::nullopt;
    return QDir::cleanPath(*baseDirectory + QLatin1Char('/') + directoryText);
}

} // namespace tandro
