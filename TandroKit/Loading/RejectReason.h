#pragma once

#include <QString>

namespace tandro {

// Why a file is not shown. The order of the cases is fixed: callers that
// need "a reason" when none is given take the first.
enum class RejectReason { unsupportedFormat, tooLarge, containsNulBytes, damaged };

// The user-visible message of a reason, from the "loading" string table.
QString localizedMessage(RejectReason reason);

} // namespace tandro
