#pragma once

#include <memory>

namespace tandro {

class GitCommandFileIndex;
class GitDiffLoader;
class GitStatusStore;

// The git services every window shares, made once per process: the tracked
// file index (the windows' GitFileIndexing), the diff loader with its 1 MiB
// patch limit, and the status store. Main thread only.
class GitServices {
public:
    static GitServices &shared();

    const std::shared_ptr<GitCommandFileIndex> &fileIndex() const { return m_fileIndex; }
    GitDiffLoader &diffLoader() const { return *m_diffLoader; }
    GitStatusStore &statusStore() const { return *m_statusStore; }

private:
    GitServices();
    ~GitServices();

    std::shared_ptr<GitCommandFileIndex> m_fileIndex;
    std::unique_ptr<GitDiffLoader> m_diffLoader;
    std::unique_ptr<GitStatusStore> m_statusStore;
};

} // namespace tandro
