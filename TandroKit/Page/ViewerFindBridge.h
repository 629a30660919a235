/*
 * Builders for the page's find function: the options it starts with, and steps to the next and
 * previous match.
 */
#pragma once

#include <QString>

namespace tandro {

namespace ViewerFindBridge {

struct FindOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool useRegex = false;
};

QString initialFindOptionsScript(const FindOptions &options); // start-up
QString findNextScript();
QString findPrevScript();

} // namespace ViewerFindBridge

} // namespace tandro
