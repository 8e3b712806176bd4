/*
 * Cuts the titles out of two list pages and passes them through WorkerContext to the roller menu,
 * as groups 0 and 1. The start functions put this load on a worker thread that owns its page
 * texts, and there addGroup handles one page after the other.
 */
#include "scrape/RollerMenuLoader.h"

#include "scrape/Markers.h"
#include "text/TextBetween.h"

namespace velmora::scrape {

namespace {

void addGroup(WorkerContext& context, const Text& page, int group, const std::function<bool()>& stillWanted) {
    TextArray titles;
    text::allTextsBetween(page, markers::kMenuTitleLeft, markers::kMenuTitleRight, titles);
    const std::size_t count = titles.size();
    for (std::size_t i = 0; i < count; ++i) {
        // An empty stillWanted means the load cannot be replaced. Returning here also leaves
        // g_menuTitles as it was.
        if (stillWanted && !stillWanted()) {
            return;
        }
        context.addMenuItem(titles[i], group);
    }
    // Kept as AppState's record of the page just worked on; the items above came from the local array.
    context.state().g_menuTitles.replace(std::move(titles));
}

}  // namespace

void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context, Text tvSeriesPage, Text animePage) {
    context->state().g_menuThread = context->startWorker(
        [tvSeriesPage = std::move(tvSeriesPage), animePage = std::move(animePage)](
            const std::shared_ptr<WorkerContext>& self) { loadRollerMenu(self, tvSeriesPage, animePage); });
}

void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context) {
    AppState& state = context->state();
    startRollerMenuLoader(context, state.g_pageHtml.copy(), state.g_animeListHtml.copy());
}

void loadRollerMenu(const std::shared_ptr<WorkerContext>& context, const Text& tvSeriesPage,
                    const Text& animePage, const std::function<bool()>& stillWanted) {
    addGroup(*context, tvSeriesPage, kTvSeriesGroup, stillWanted);
    // A load replaced during the first page still cuts this one, but adds no title from it.
    addGroup(*context, animePage, kAnimeGroup, stillWanted);
}

}  // namespace velmora::scrape
