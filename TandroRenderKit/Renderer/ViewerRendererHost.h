#pragma once

#include "TandroKit/Page/LoadMoreLinesResult.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

// What a renderer asks of its owner and needs an answer to; what the page
// only reports (zoom, links, menus, reloads) comes up as the renderer's
// signals. Every call on the main thread; call each reply once, on the main
// thread.
class ViewerRendererHost {
public:
    // The targets of the page's links (as the page wrote them) that exist.
    virtual void resolveReferences(const QStringList &references,
                                   std::function<void(const QMap<QString, QString> &)> reply) = 0;
    // The next lines of a truncated document; none when nothing more came.
    virtual void loadMoreLines(std::function<void(const std::optional<LoadMoreLinesResult> &)> reply) = 0;

protected:
    ~ViewerRendererHost() = default;
};

} // namespace tandro
