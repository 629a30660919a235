#pragma once

#include "TandroKit/Page/LoadMoreLinesResult.h"
#include "TandroKit/Page/OpenDisposition.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tandro {

class ViewerRenderer;

// What the renderer's host does for it; every call on the main thread. Each
// requirement has a default for hosts that do not care. Asynchronous answers
// come through the reply callback (call it once, on the main thread).
class ViewerRendererDelegate {
public:
    virtual ~ViewerRendererDelegate() = default;

    virtual void rendererDidChangeZoom(ViewerRenderer &, double zoom, const std::optional<QString> &filePath)
    {
        Q_UNUSED(zoom);
        Q_UNUSED(filePath);
    }
    virtual void rendererDidActivateReference(ViewerRenderer &, const QString &reference, OpenDisposition disposition)
    {
        Q_UNUSED(reference);
        Q_UNUSED(disposition);
    }
    virtual void rendererDidRequestContextMenu(ViewerRenderer &, const QString &reference) { Q_UNUSED(reference); }
    virtual void rendererResolveReferences(ViewerRenderer &, const QStringList &references,
                                           std::function<void(const QMap<QString, QString> &)> reply)
    {
        Q_UNUSED(references);
        reply({});
    }
    virtual void rendererDidRequestMoreLines(ViewerRenderer &,
                                             std::function<void(const std::optional<LoadMoreLinesResult> &)> reply)
    {
        reply(std::nullopt);
    }
    virtual void rendererDidRequestReload(ViewerRenderer &) {}
};

} // namespace tandro
