#pragma once

#include "TandroKit/QuickOpen/DirectoryFileScanner.h"
#include "tandro/QuickOpen/QuickOpenEnvironment.h"

#include <QPointer>

#include <memory>

namespace tandro {

class BookmarkStore;
class FileReading;
class GitFileIndexing;
class RecentDocumentsStore;

// Quick open's environment in the application, built for one showing with
// the window's current file and hidden-files switch. The lists are read on
// the main thread when asked; the file-system work runs on the
// user-initiated pool. Main thread.
class AppQuickOpenEnvironment final : public QuickOpenEnvironment {
public:
    struct Inputs {
        std::shared_ptr<GitFileIndexing> gitIndex; // none: no repository is ever found
        // Read on the main thread; none: no recent documents, no bookmarks.
        const RecentDocumentsStore *recentDocuments = nullptr;
        QPointer<BookmarkStore> bookmarks;
        bool includesHiddenFiles = false;
        std::optional<QString> currentFile;
        std::shared_ptr<const FileReading> fileReader; // none: a DefaultFileReader
        QString home;                                  // empty: the user's home folder
    };

    explicit AppQuickOpenEnvironment(Inputs inputs);

    // Where the candidates come from: inside a repository all of it, 8
    // levels deep; else the current file's folder; without a current file
    // only the home folder's own files.
    struct ScanPlan {
        QString root;
        QString anchorFile;
        bool usesGitIndex = false;
        DirectoryFileScanner scanner;
        friend bool operator==(const ScanPlan &a, const ScanPlan &b)
        {
            return a.root == b.root && a.anchorFile == b.anchorFile && a.usesGitIndex == b.usesGitIndex &&
                   a.scanner.maxDepth == b.scanner.maxDepth && a.scanner.maxCount == b.scanner.maxCount &&
                   a.scanner.excludedFolderNames == b.scanner.excludedFolderNames;
        }
    };
    // Blocking (asks the git index for the root).
    static ScanPlan scanPlan(const std::optional<QString> &currentFile, GitFileIndexing *gitIndex, const QString &home);

    bool includesHiddenFiles() const override { return m_inputs.includesHiddenFiles; }
    std::optional<QString> currentFilePath() const override { return m_inputs.currentFile; }
    QFuture<QuickOpenCandidateSet> candidateSet() override;
    QFuture<std::optional<QStringList>> directoryEntries(const QString &folder) override;
    QFuture<bool> isDirectory(const QString &path) override;
    QFuture<std::optional<QString>> resolveFileToOpen(const QString &path) override;

private:
    Inputs m_inputs;
};

} // namespace tandro
