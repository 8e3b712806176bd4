/*
 * Sets up and tears down the state shared by the UI thread and the workers, and trims a guarded
 * array to its newest entries whenever more are appended.
 */
#include "scrape/AppState.h"

#include <algorithm>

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
    // The null agent left here is what cutToPosterBlock tests for before it touches a page.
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
    if (entries.empty()) {
        return;
    }
    array.with([&entries](TextArray& target) {
        const std::size_t fromEntries = std::min(entries.size(), kKeptEntries);
        // New entries take the room first, so this subtraction cannot wrap. With one kept entry,
        // {a} plus {b, c} gives fromEntries 1 and fromTarget 0, leaving {c}.
        const std::size_t fromTarget = std::min(target.size(), kKeptEntries - fromEntries);
        target.erase(target.begin(), target.end() - static_cast<std::ptrdiff_t>(fromTarget));
        target.insert(target.end(), entries.end() - static_cast<std::ptrdiff_t>(fromEntries), entries.end());
    });
}

}  // namespace velmora::scrape
