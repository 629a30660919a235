/*
 * Holds the process-wide hook, null until something sets it.
 */
#include "TandroKit/Foundation/PathLookupSeam.h"

namespace tandro {

std::atomic<PathLookupSeam::Hook> PathLookupSeam::hook{nullptr};

} // namespace tandro
