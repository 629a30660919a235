#pragma once

#include "TandroKit/QuickOpen/DirectoryFileScanner.h"
#include "TandroKit/QuickOpen/QuickOpenCandidateSet.h"

#include <QString>
#include <QStringList>

namespace tandro {

class GitFileIndexing;

// Collects what quick open offers: the recent documents, then the bookmarked
// files (both only while they exist), then the files below `root`, each file
// once (by resolved path). Inside a repository the files are the tracked
// files of `gitIndex` (so build output and ignored files stay out), plus the
// files beside the anchor file; elsewhere, or when the repository has no
// index, the scanner's. Both obey the scanner's depth, cap and excluded
// folders. Blocking: run it through withBlockingWork.
namespace QuickOpenCandidates {

QuickOpenCandidateSet collect(const QString &root, const QString &anchorFile, GitFileIndexing *gitIndex,
                              const DirectoryFileScanner &scanner, const QStringList &recentURLs,
                              const QStringList &bookmarkedURLs, bool includingHiddenFiles);

} // namespace QuickOpenCandidates

} // namespace tandro
