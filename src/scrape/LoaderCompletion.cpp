#include "scrape/LoaderCompletion.h"

#include "scrape/PageWorkers.h"

namespace velmora::scrape {

void onLoaderDocumentComplete(const std::shared_ptr<WorkerContext>& context, page::WindowHandle loaderView) {
    AppState& state = context->state();
    if (context->isShutDown() || !state.g_pageAgent) {
        return;
    }
    page::PageAgent& agent = *state.g_pageAgent;
    agent.bind(loaderView);  // whether a document is held is not examined: the queries then find nothing
    agent.writeHtml(agent.getDivHtml(kPosterBlockKey));

    // The agent appends to these; the shared arrays receive the new entries under their locks, so a
    // worker taking the last link meanwhile never sees an array being appended to.
    TextArray links;
    TextArray linkTexts;
    TextArray linkNames;
    TextArray linkIds;
    agent.getLinks(linkTexts, links, linkNames, linkIds);
    appendEntries(state.g_pageLinks, links);

    TextArray images;
    TextArray widths;
    TextArray heights;
    TextArray imageNames;
    TextArray imageIds;
    TextArray titles;
    agent.getImages(images, widths, heights, imageNames, imageIds, titles);
    appendEntries(state.g_pageImages, images);

    // The last image of the most recent page that had one. Before any page had an image there is
    // nothing to download: no request for an empty address, and the poster box keeps what it shows.
    const Text poster = lastEntry(state.g_pageImages);
    if (!poster.empty()) {
        context->showPoster(context->downloadPoster(poster));
    }

    context->startWorker(parseEpisodePage);
}

}  // namespace velmora::scrape
