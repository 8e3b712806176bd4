#include "scrape/AppState.h"

namespace velmora::scrape {

void initAppState(AppState& state, page::WindowSystem& windows) {
    state.g_pageAgent = std::make_unique<page::PageAgent>(windows);
    state.g_pageLinks.replace({});
    state.g_pageImages.replace({});
    state.g_menuTitles.replace({});
    state.g_pageHtml.replace({});
    state.g_animeListHtml.replace({});
    state.g_menuThread = 0;
}

void releaseAppState(AppState& state) {
    state.g_pageAgent.reset();
    state.g_pageLinks.replace({});
    state.g_pageImages.replace({});
    state.g_pageHtml.replace({});
    state.g_animeListHtml.replace({});
    state.g_menuTitles.replace({});
}

Text lastEntry(const base::Guarded<TextArray>& array) {
    return array.with([](const TextArray& entries) { return entries.empty() ? Text() : entries.back(); });
}

void appendEntries(base::Guarded<TextArray>& array, const TextArray& entries) {
    array.with(
        [&entries](TextArray& target) { target.insert(target.end(), entries.begin(), entries.end()); });
}

}  // namespace velmora::scrape
