/*
 * Starts the load pipeline and passes its outcome to the caller's callback on the main thread,
 * unless the returned task has been cancelled by then.
 */
#include "tandro/Viewer/ViewerLoadStarter.h"

#include "TandroKit/Foundation/BlockingWork.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"

namespace tandro {

std::shared_ptr<ViewerLoadTask> ViewerLoadStarter::start(ViewerLoadPipeline::Inputs inputs, QObject *context,
                                                         std::function<void(const ViewerLoadPipeline::Outcome &)> apply)
{
    auto task = std::make_shared<ViewerLoadTask>();
    continueOnMainThread(ViewerLoadPipeline::load(std::move(inputs), /*oneShotLoad=*/false, /*embedLocalImages=*/true,
                                                  MarkdownImageEmbedder::shared()),
                         context, [task, apply = std::move(apply)](const ViewerLoadPipeline::Outcome &outcome) {
                             // The lambda shares ownership of the task, so the flag can still be
                             // read after the caller has dropped its own pointer.
                             if (!task->isCancelled())
                                 apply(outcome);
                         });
    return task;
}

} // namespace tandro
