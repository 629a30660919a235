#pragma once

#include <QString>

#include <atomic>

namespace tandro {

// The one door every look-up of a path from outside passes first (the
// resolution of a key, the disk's existence questions), so that a test can
// hold a path still as a mount that does not answer would.
namespace PathLookupSeam {

// Called on the asking thread before the disk is asked about `path`. Set by
// tests only; none in the product, where the door costs one atomic read.
using Hook = void (*)(const QString &path);
extern std::atomic<Hook> hook;

inline void enter(const QString &path)
{
    if (const Hook held = hook.load(std::memory_order_acquire))
        held(path);
}

} // namespace PathLookupSeam

} // namespace tandro
