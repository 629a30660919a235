#pragma once

#include <QString>

namespace tandro {

// What the folder a sidebar lists belongs to: a repository (the path is its
// root), a folder in no repository, or a repository that cannot be used.
struct BaseDirectoryDescriptor {
    enum class Kind : int { repository = 0, plainFolder = 1, unusableRepository = 2 };

    Kind kind = Kind::plainFolder;
    QString path;
    // A repository whose objects cannot be read: its staged changes and
    // diffs are not shown, which the sidebar says.
    bool workingTreeOnly = false;

    // The folder's own name, for display; "/" for the file-system root.
    QString name() const
    {
        QString trimmed = path;
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
        const QString last = slash < 0 ? trimmed : trimmed.mid(slash + 1);
        return last.isEmpty() ? trimmed : last;
    }

    friend bool operator==(const BaseDirectoryDescriptor &, const BaseDirectoryDescriptor &) = default;
};

} // namespace tandro
