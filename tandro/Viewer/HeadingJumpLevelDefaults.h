#pragma once

#include "TandroKit/Page/HeadingJumpLevels.h"

namespace tandro {

class UserDefaults;

// The heading levels the jump bar lists, for the whole application, kept
// under "HeadingJumpLevels". The page reports changes through record().
class HeadingJumpLevelDefaults final : public HeadingJumpLevelRecording {
public:
    explicit HeadingJumpLevelDefaults(UserDefaults &defaults);

    const HeadingJumpLevels &levels() const { return m_levels; }
    // Writes only when the levels differ from the held ones.
    void record(const HeadingJumpLevels &levels) override;

private:
    UserDefaults &m_defaults;
    HeadingJumpLevels m_levels;
};

} // namespace tandro
