#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tandro {

class DocumentCommandController;

// One open viewer window as the broadcaster reaches it.
struct DisplayBroadcastTarget {
    DocumentCommandController *documentCommands = nullptr;
    std::function<void()> refreshToolbar; // none for a window without a toolbar
};

// Pushes display preferences, and refreshed toolbar and jump state, to every
// open viewer window. Preferences are read at the moment of each call.
class GlobalDisplayBroadcaster {
public:
    struct CodeFont {
        std::optional<QString> family;
        std::optional<double> points;
    };
    struct CsvNumberFormat {
        bool grouping = true;
        CsvNegativeStyle negativeStyle = CsvNegativeStyle::plain;
    };

    GlobalDisplayBroadcaster(std::function<CodeFont()> codeFont, std::function<CsvNumberFormat()> csvNumberFormat,
                             std::function<void(const QString &path)> addBookmark,
                             std::function<QList<DisplayBroadcastTarget>()> controllers);

    void applyCodeFontToAllWindows();
    void applyCsvNumberFormatToAllWindows();
    void refreshAllWindows();
    void addBookmarks(const QStringList &paths);

private:
    std::function<CodeFont()> m_codeFont;
    std::function<CsvNumberFormat()> m_csvNumberFormat;
    std::function<void(const QString &)> m_addBookmark;
    std::function<QList<DisplayBroadcastTarget>()> m_controllers;
};

} // namespace tandro
