/*
 * Makes the default session sync, giving it a pointer to the manager it serves.
 */
#include "tandro/Windows/ViewerWindowFactory.h"

#include "tandro/Windows/ViewerWindowSessionSync.h"

namespace tandro {

std::unique_ptr<ViewerWindowSessionSync> ViewerWindowFactory::makeSessionSync(ViewerWindowManager &manager)
{
    return std::make_unique<ViewerWindowSessionSync>(&manager);
}

} // namespace tandro
