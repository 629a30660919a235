#pragma once

#include "TandroKit/Loading/ViewerLoadPipeline.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace tandro {

// A running load. Cancelling it drops its outcome; the pipeline call itself
// runs to its end.
class ViewerLoadTask {
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    std::atomic<bool> m_cancelled = false;
};

// Starts one load and hands its outcome to `apply` on the main thread, unless
// the task was cancelled or `context` is gone by then.
using ViewerLoadStarting =
    std::function<std::shared_ptr<ViewerLoadTask>(ViewerLoadPipeline::Inputs inputs, QObject *context,
                                                  std::function<void(const ViewerLoadPipeline::Outcome &)> apply)>;

namespace ViewerLoadStarter {
// Runs the load pipeline off the main thread, with local images embedded.
std::shared_ptr<ViewerLoadTask> start(ViewerLoadPipeline::Inputs inputs, QObject *context,
                                      std::function<void(const ViewerLoadPipeline::Outcome &)> apply);
} // namespace ViewerLoadStarter

} // namespace tandro
