/*
 * Builders for the page's CSV number format: grouping and negative style set separately at
 * start-up, or applied together to a running page.
 */
#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"

#include <QString>

namespace tandro::ViewerCsvBridge {

QString csvNumberGroupingScript(bool grouping);                 // start-up
QString csvNegativeStyleScript(CsvNegativeStyle negativeStyle); // start-up
QString applyCsvNumberFormatScript(bool grouping, CsvNegativeStyle negativeStyle);

} // namespace tandro::ViewerCsvBridge
