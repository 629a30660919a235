#pragma once

#include <QString>

namespace tandro {

// The sidebar's name filter: "*" matches any run of characters and "?" any
// one, matched against the whole name; text without either matches anywhere
// in the name. Case-insensitive; an empty pattern matches everything.
namespace WildcardMatcher {
bool matches(const QString &pattern, const QString &name);
} // namespace WildcardMatcher

} // namespace tandro
