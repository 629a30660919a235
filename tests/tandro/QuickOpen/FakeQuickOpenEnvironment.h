/*
 * Stands in for the quick-open environment with answers taken from a state object that the test
 * shares. The model owns the environment, while the test keeps the state and can change tables,
 * deliver the candidate set or release a held listing at the moment it wants. That makes late and
 * out-of-order answers repeatable.
 */
#pragma once

#include "tandro/QuickOpen/QuickOpenEnvironment.h"

#include <QFileInfo>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QTest>

#include <memory>

namespace tandro::test {

// An environment whose answers the test decides: folders listed from a
// table (or held until the test releases them), the candidate set handed
// over when the test says so.
struct FakeQuickOpenState {
    bool hidden = false;
    std::optional<QString> currentFile;
    QMap<QString, std::optional<QStringList>> folders; // absent: cannot be listed
    QSet<QString> directories;
    // An entry without a value means that the path resolves to nothing.
    QMap<QString, std::optional<QString>> resolved; // absent: the path itself
    bool holdListings = false;
    // Entries stay after their release, so an index is the position of the request since listings
    // were first held.
    QList<QPair<QString, std::shared_ptr<QPromise<std::optional<QStringList>>>>> heldListings;
    QStringList listedFolders;
    std::shared_ptr<QPromise<QuickOpenCandidateSet>> setPromise = std::make_shared<QPromise<QuickOpenCandidateSet>>();
    std::shared_ptr<QPromise<bool>> heldDirectoryTest; // set: isDirectory waits for it

    void deliver(const QuickOpenCandidateSet &set)
    {
        setPromise->addResult(set);
        setPromise->finish();
    }
    // The answer is looked up now, not when the listing was asked for. Release each index once, in
    // whichever order the test needs.
    void release(qsizetype index)
    {
        auto &[folder, promise] = heldListings[index];
        promise->addResult(folders.value(folder, std::nullopt));
        promise->finish();
    }
};

class FakeQuickOpenEnvironment final : public QuickOpenEnvironment {
public:
    explicit FakeQuickOpenEnvironment(std::shared_ptr<FakeQuickOpenState> state) : m_state(std::move(state))
    {
        m_state->setPromise->start();
    }

    bool includesHiddenFiles() const override { return m_state->hidden; }
    std::optional<QString> currentFilePath() const override { return m_state->currentFile; }
    QFuture<QuickOpenCandidateSet> candidateSet() override { return m_state->setPromise->future(); }
    QFuture<std::optional<QStringList>> directoryEntries(const QString &folder) override
    {
        m_state->listedFolders.append(folder);
        // Shared because a QPromise cannot be copied and a held one must outlive this call:
        // destroying it unfinished would cancel the future.
        auto promise = std::make_shared<QPromise<std::optional<QStringList>>>();
        promise->start();
        if (m_state->holdListings) {
            m_state->heldListings.append({folder, promise});
        } else {
            promise->addResult(m_state->folders.value(folder, std::nullopt));
            promise->finish();
        }
        return promise->future();
    }
    QFuture<bool> isDirectory(const QString &path) override
    {
        // While this is set the directories table is not asked; the test adds the result and
        // finishes the promise itself.
        if (m_state->heldDirectoryTest) {
            m_state->heldDirectoryTest->start();
            return m_state->heldDirectoryTest->future();
        }
        return QtFuture::makeReadyFuture(m_state->directories.contains(path));
    }
    QFuture<std::optional<QString>> resolveFileToOpen(const QString &path) override
    {
        // contains() is needed because value() alone gives nullopt both for an absent path and for
        // one set to resolve to nothing.
        return QtFuture::makeReadyFuture(m_state->resolved.contains(path) ? m_state->resolved.value(path)
                                                                          : std::optional<QString>(path));
    }

private:
    std::shared_ptr<FakeQuickOpenState> m_state;
};

} // namespace tandro::test
