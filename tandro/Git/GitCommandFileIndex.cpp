/*
 * Answers which repository a file lies in and which files that repository tracks, and remembers
 * both answers. A path is first resolved to its root through the folder cache, then the root to
 * its index through a second cache, and each cached answer is checked against the disk before it
 * is used. Per-key locks let one caller do the slow work while others asking the same wait and
 * then find its result. The state lock covers just the maps and is not held during repository or
 * disk work.
 */
#include "tandro/Git/GitCommandFileIndex.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Foundation/BlockingWork.h"

namespace tandro {

// The user is counted before the wait, so the holder's release leaves the entry in place for those
// waiting. With two callers `users` goes to 2, the first release makes it 1 and the second erases
// the entry. Erasing it earlier would let a newcomer create a second mutex for the key and run
// alongside. Each call needs one release() with the same key.
std::shared_ptr<std::mutex> KeyedLock::acquire(const QString &key)
{
    std::shared_ptr<std::mutex> lock;
    {
        std::lock_guard guard(m_registryLock);
        Entry &entry = m_entries[key];
        if (!entry.lock)
            entry.lock = std::make_shared<std::mutex>();
        ++entry.users;
        lock = entry.lock;
    }
    lock->lock(); // wait here with no other lock of ours held
    return lock;
}

void KeyedLock::release(const QString &key, const std::shared_ptr<std::mutex> &lock)
{
    lock->unlock();
    std::lock_guard guard(m_registryLock);
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    if (it->users <= 1)
        m_entries.erase(it);
    else
        --it->users;
}

qsizetype KeyedLock::size() const
{
    std::lock_guard guard(m_registryLock);
    return m_entries.size();
}

GitCommandFileIndex::GitCommandFileIndex(std::shared_ptr<const GitRepositoryReading> repository)
    : m_repository(std::move(repository))
{}

std::optional<GitRootLookup> GitCommandFileIndex::cachedLookup(const QString &folderKey)
{
    // Copied out so that the look at the disk below runs without the state lock.
    std::optional<RootEntry> entry;
    {
        std::lock_guard guard(m_stateLock);
        const auto it = m_rootByDir.constFind(folderKey);
        if (it != m_rootByDir.constEnd())
            entry = *it;
    }
    if (!entry)
        return std::nullopt;
    if (GitLibrary::gitEntryMarkers(folderKey) != entry->gitMarkers)
        return std::nullopt; // a repository appeared or went away since
    return entry->lookup;
}

GitRootLookup GitCommandFileIndex::repositoryRootLookup(const QString &filePath)
{
    const QString folderKey = pathKey(parentFolderPath(filePath));
    if (const auto hit = cachedLookup(folderKey))
        return *hit;

    const auto keyLock = m_dirLocks.acquire(folderKey);
    // Another thread may have stored the answer while this one waited for the folder's lock.
    if (const auto hit = cachedLookup(folderKey)) {
        m_dirLocks.release(folderKey, keyLock);
        return *hit;
    }
    // Markers first: a repository created during the lookup then shows up as
    // a change on the next question rather than being hidden.
    const QList<bool> markers = GitLibrary::gitEntryMarkers(folderKey);
    const GitRootLookup lookup = m_repository->root(filePath);
    // An unusable result is not kept, so the next question asks the repository again.
    if (lookup.kind() != GitRootLookup::Kind::unusable) {
        std::lock_guard guard(m_stateLock);
        m_rootByDir.insert(folderKey, RootEntry{lookup, markers});
    }
    m_dirLocks.release(folderKey, keyLock);
    return lookup;
}

std::optional<QString> GitCommandFileIndex::repositoryRoot(const QString &filePath)
{
    return repositoryRootLookup(filePath).root();
}

std::shared_ptr<const SuffixPathIndex> GitCommandFileIndex::trackedFileIndex(const QString &filePath)
{
    const auto root = repositoryRootLookup(filePath).root();
    if (!root)
        return nullptr;
    const QString rootKey = pathKey(*root);
    const auto keyLock = m_rootLocks.acquire(rootKey);
    const QString indexFile = m_repository->gitDirectory(*root) + QStringLiteral("/index");
    // Read before the files are listed: if the index is rewritten meanwhile, the stored date is
    // the older one and the next call lists again.
    const std::optional<QDateTime> fingerprint = m_repository->fileReader().modificationDate(indexFile);

    std::shared_ptr<const SuffixPathIndex> answer;
    {
        std::lock_guard guard(m_stateLock);
        const auto it = m_entryByRoot.constFind(rootKey);
        if (it != m_entryByRoot.constEnd() && it->fingerprint == fingerprint) {
            answer = it->index;
            touch(rootKey);
        }
    }
    if (!answer) {
        if (auto files = m_repository->trackedFileIndex(*root)) {
            answer = std::make_shared<const SuffixPathIndex>(std::move(*files));
            std::lock_guard guard(m_stateLock);
            m_entryByRoot.insert(rootKey, IndexEntry{fingerprint, answer});
            touch(rootKey);
        } else {
            // Keep serving what we had; its old fingerprint makes the next
            // call try again.
            std::lock_guard guard(m_stateLock);
            const auto it = m_entryByRoot.constFind(rootKey);
            if (it != m_entryByRoot.constEnd()) {
                answer = it->index;
                touch(rootKey);
            }
        }
    }
    m_rootLocks.release(rootKey, keyLock);
    return answer;
}

// Moves the root to the front and drops the least recently used beyond the limit: with D, C, B, A
// stored, touching E evicts A. Callers still holding an evicted index keep it alive through their
// shared pointer.
void GitCommandFileIndex::touch(const QString &rootKey)
{
    m_rootsByRecency.removeOne(rootKey);
    m_rootsByRecency.prepend(rootKey);
    while (m_rootsByRecency.size() > maximumIndexes)
        m_entryByRoot.remove(m_rootsByRecency.takeLast());
}

void GitCommandFileIndex::warm(const QString &filePath)
{
    // The queued work holds no strong reference, so it does not prolong the index's life and does
    // nothing once that is gone.
    std::weak_ptr<GitCommandFileIndex> weak = weak_from_this();
    withBlockingWork(WorkPriority::utility, [weak, filePath] {
        if (const auto index = weak.lock())
            index->trackedFileIndex(filePath);
    });
}

} // namespace tandro
