/*
 * Chooses the text shown to the user for a load that was refused. A known detail wins outright,
 * and the reason is looked at only when no detail is given.
 */
#include "TandroKit/Loading/RejectReason.h"

#include "TandroKit/Foundation/Strings.h"

namespace tandro {

QString localizedMessage(RejectReason reason, std::optional<RejectDetail> detail)
{
    if (detail) {
        switch (*detail) {
        case RejectDetail::notPermitted:
            return localized("loading.reject.notPermitted");
        case RejectDetail::readFailed:
            return localized("loading.reject.readFailed");
        }
    }
    switch (reason) {
    case RejectReason::unsupportedFormat:
        return localized("loading.reject.unsupportedFormat");
    case RejectReason::tooLarge:
        return localized("loading.reject.tooLarge");
    case RejectReason::containsNulBytes:
        return localized("loading.reject.containsNulBytes");
    case RejectReason::damaged:
        return localized("loading.reject.damaged");
    }
    // Both switches lack a default; only a reason outside the four enumerators gets here, and it
    // still yields a message.
    return localized("loading.reject.unsupportedFormat");
}

} // namespace tandro
