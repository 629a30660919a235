#pragma once

#include "tandro/Windows/ViewerDocumentWindow.h"
#include "tandro/Windows/ViewerWindowController.h"

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

// What a window's page says, for tests that follow a setting to every page.
namespace tandro::test {

// What the window's page says of `expression` now.
inline QString pageValue(ViewerWindowController *controller, const QString &expression)
{
    auto *view = controller->documentWindow()->findChild<QWebEngineView *>();
    if (!view)
        return QStringLiteral("(no page)");
    // Shared: an answer later than the wait must not write to a finished call.
    auto answer = std::make_shared<std::optional<QString>>();
    view->page()->runJavaScript(expression, [answer](const QVariant &value) { *answer = value.toString(); });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000))
        return QStringLiteral("(no answer)");
    return answer->value_or(QStringLiteral("(no answer)"));
}

// Whether the page comes to say `expected` of `expression`.
inline bool pageShows(ViewerWindowController *controller, const QString &expression, const QString &expected)
{
    return QTest::qWaitFor([&] { return pageValue(controller, expression) == expected; }, 20000);
}

} // namespace tandro::test
