#pragma once

#include <QString>

#include <optional>

namespace tandro {

// Why a file is not shown. The order of the cases is fixed: callers that
// need "a reason" when none is given take the first.
enum class RejectReason { unsupportedFormat, tooLarge, containsNulBytes, damaged };

// What is known beyond the reason where the reason's own words would
// mislead: a file the user may not read is not damaged.
enum class RejectDetail { notPermitted, readFailed };

// The user-visible message of a reason, from the "loading" string table; a
// detail, when known, says what is true instead.
QString localizedMessage(RejectReason reason, std::optional<RejectDetail> detail = std::nullopt);

} // namespace tandro
