#include "scrape/RollerMenuLoader.h"

#include "scrape/Markers.h"
#include "text/TextBetween.h"

namespace velmora::scrape {

namespace {

void addGroup(WorkerContext& context, const Text& page, int group) {
    TextArray titles;
    text::allTextsBetween(page, markers::kMenuTitleLeft, markers::kMenuTitleRight, titles);
    context.state().g_menuTitles.replace(titles);
    const std::size_t count = titles.size();
    for (std::size_t i = 0; i < count; ++i) {
        context.addMenuItem(titles[i], group);
    }
}

}  // namespace

void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context) {
    AppState& state = context->state();
    state.g_menuThread = context->startWorker(
        [tvSeriesPage = state.g_pageHtml.copy(), animePage = state.g_animeListHtml.copy()](
            const std::shared_ptr<WorkerContext>& self) { loadRollerMenu(self, tvSeriesPage, animePage); });
}

void loadRollerMenu(const std::shared_ptr<WorkerContext>& context, const Text& tvSeriesPage,
                    const Text& animePage) {
    addGroup(*context, tvSeriesPage, kTvSeriesGroup);
    addGroup(*context, animePage, kAnimeGroup);
}

}  // namespace velmora::scrape
