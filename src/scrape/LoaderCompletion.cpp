#include "scrape/LoaderCompletion.h"

namespace velmora::scrape {

namespace {

// The last entry of what this page added, or else the array's last entry from an earlier page.
Text lastOf(const TextArray& added, const base::Guarded<TextArray>& array) {
    return added.empty() ? lastEntry(array) : added.back();
}

}  // namespace

PosterBlock cutToPosterBlock(WorkerContext& context, page::WindowHandle loaderView, SearchId search) {
    AppState& state = context.state();
    if (context.isShutDown() || !state.g_pageAgent) {
        return {};
    }
    page::PageAgent& agent = *state.g_pageAgent;
    agent.bind(loaderView);  // whether a document is held is not examined: the queries then find nothing
    if (context.isShutDown() || context.superseded(search)) {
        return {};
    }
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

    return {.posterAddress = lastOf(images, state.g_pageImages),
            .titleAddress = lastOf(links, state.g_pageLinks),
            .ownPoster = !images.empty(),
            .ownTitle = !links.empty()};
}

}  // namespace velmora::scrape
