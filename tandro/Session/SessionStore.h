#pragma once

#include "TandroKit/Bookmarks/PathListDefaults.h"
#include "tandro/Session/SessionLayout.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

class UserDefaults;

// The session the application restores at its next start: the files open in
// viewer windows (in the order they were first opened), the file of the
// viewer window last active, and the windows' tab groups with their frames.
// Once frozen (at quit, after the final layout is saved) windows closing
// afterwards no longer remove their files or change the active file. Main
// thread only.
class SessionStore {
public:
    explicit SessionStore(UserDefaults &defaults);
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    QStringList openFilePaths() const;
    std::optional<QString> activeFilePath() const;

    // Adds the file to the open files unless it is listed (also when frozen).
    void noteOpened(const QString &path);
    // Unless frozen, the file (symlinks resolved) becomes the active file.
    void noteActive(const QString &path);
    // Unless frozen, the file leaves the open files, and the active file
    // when it is that file.
    void noteClosed(const QString &path);
    // Unless frozen, the open files become the files shown: those listed
    // keep their order, shown ones not listed are added, the rest leave.
    void noteShownFiles(const QStringList &paths);
    // The active file and the saved layout follow a file to its new path
    // (also when frozen); the open files are the window sync's to change.
    void noteRenamed(const QString &from, const QString &to);

    void saveLayout(const SessionLayout &layout);
    // None when nothing readable is stored or it holds no group.
    std::optional<SessionLayout> savedLayout() const;

    // Whether a restore of the session began and was not seen through: a
    // fault while it loaded documents (a crash) leaves the mark for the next
    // start. Written at once, also when frozen.
    bool isRestoreUnderway() const;
    void setRestoreUnderway(bool underway);

    void freeze() { m_isFrozen = true; }
    bool isFrozen() const { return m_isFrozen; }

private:
    UserDefaults &m_defaults;
    PathListDefaults m_openFilePaths;
    bool m_isFrozen = false;
};

} // namespace tandro
