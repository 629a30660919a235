#pragma once

#include "TandroKit/Foundation/ThreadInterrupt.h"

namespace tandro {

// A time bound for one git read on the calling thread. A repository's files
// are made by whoever made the repository: one may be a FIFO, whose open()
// never returns, deep where no check looks first (a folder's .gitignore, a
// loose ref). Once the bound is passed, a signal without SA_RESTART is sent to
// the thread every second until the read ends, so a blocking open() or read()
// of such a file fails with EINTR and the read ends as a failure instead of
// holding a pool thread forever. Reads of regular files cannot be interrupted
// (the kernel finishes them), so a read that is only slow goes on.
//
// Armed for as long as the object lives; construct it on the thread that
// reads. GitLibrary::open arms one for every repository it opens.
class GitReadBound {
public:
    GitReadBound();
    GitReadBound(const GitReadBound &) = delete;
    GitReadBound &operator=(const GitReadBound &) = delete;

    // Seconds before the first interruption. Tests may shorten it.
    static int boundSeconds();
    static void setBoundSecondsForTesting(int seconds);

private:
    ThreadInterruptTimer m_interrupt;
};

} // namespace tandro
