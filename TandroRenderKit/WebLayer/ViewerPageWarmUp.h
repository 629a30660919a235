#pragma once

#include <QObject>

#include <memory>

namespace tandro {

class ViewerWebPage;

// Starts the web engine and the viewer page's renderer process before the
// first view needs them, so that they come up while other work runs on the
// main thread: a page with no view loads the viewer page on its shared host,
// which later views of that page join. Dropping it leaves the process to
// the views that joined.
class ViewerPageWarmUp final : public QObject {
    Q_OBJECT
public:
    explicit ViewerPageWarmUp(QObject *parent = nullptr);
    ~ViewerPageWarmUp() override;

    // Whether the engine has finished loading the page (well or not).
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();

private:
    std::unique_ptr<ViewerWebPage> m_page;
    bool m_loaded = false;
};

} // namespace tandro
