/*
 * Arms each read's timer from one process-wide number of seconds.
 */
#include "tandro/Git/GitReadBound.h"

#include <atomic>

namespace tandro {

namespace {

std::atomic<int> boundSecondsValue{5};

} // namespace

// Milliseconds: 5 s gives 5000.
GitReadBound::GitReadBound() : m_interrupt(boundSeconds() * 1000L, 1000) {}

int GitReadBound::boundSeconds()
{
    return boundSecondsValue.load();
}

void GitReadBound::setBoundSecondsForTesting(int seconds)
{
    // Timers already armed keep their bound.
    boundSecondsValue = seconds;
}

} // namespace tandro
