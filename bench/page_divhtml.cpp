// getDivHtml("b-mainpic") on a real offscreen Qt WebEngine page of 2,000 divs with the block last:
// the loader-page lookup after every search. Reports the time per lookup and the runJavaScript round
// trips it cost. Run with scripts/env.sh sourced (Chromium flags) and QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "app/web/QtWindowSystem.h"
#include "loopback/LoopbackServer.h"
#include "page/PageAgent.h"

namespace {

// The filler divs carry only the classes item and item-N, so the wanted block matches once and
// last: with count 2000 it follows item-0 to item-1999, and a search in document order passes them
// all first.
std::string pageOfDivs(int count) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        html += "<div class=\"item item-" + n + "\" id=\"d" + n + "\" title=\"entry " + n + "\">Entry " + n +
                " <span>with a little text</span></div>\n";
    }
    html +=
        "<div class=\"b-mainpic\"><a href=\"/title/42.html\"><img src=\"/poster/42.jpg\" width=\"120\" "
        "height=\"160\"></a></div></body></html>";
    return html;
}

// Members are destroyed in reverse order: the agent goes first, then top with the view it was
// given as parent, and windows last, because both the view and the agent were built on it. Keep
// this order.
struct LoadedPage {
    velmora::app::QtWindowSystem windows;
    std::unique_ptr<QWidget> top;
    velmora::app::HtmlView* view = nullptr;
    std::unique_ptr<velmora::page::PageAgent> agent;
};

// Returns true only if the page completed and the agent bound to its view; after a time-out, bind
// is not tried.
bool loadPage(LoadedPage& page, const std::string& url) {
    page.top = std::make_unique<QWidget>();
    page.view = new velmora::app::HtmlView(page.windows, page.top.get());
    page.top->show();
    QEventLoop loop;
    bool completed = false;
    // Connected before setAddress so that an early signal is not missed. With loop as context, the
    // connection ends before the captured locals go away.
    QObject::connect(page.view, &velmora::app::HtmlView::documentComplete, &loop, [&] {
        completed = true;
        loop.quit();
    });
    // Bounds the wait at 30 s; completed then stays false.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    page.view->setAddress(QString::fromStdString(url));
    loop.exec();
    page.agent = std::make_unique<velmora::page::PageAgent>(page.windows);
    return completed && page.agent->bind(page.view->handle());
}

void BM_GetDivHtmlOn2000Divs(benchmark::State& state) {
    const std::string html = pageOfDivs(2000);
    velmora::loopback::LoopbackServer server(
        [&](const velmora::loopback::Request&, velmora::loopback::Connection& c) {
            velmora::loopback::Response response;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = html;
            c.respond(response);
        });
    // Declared after the server, so the page is torn down while the server still exists.
    LoadedPage page;
    if (!loadPage(page, server.baseUrl() + "/search.html")) {
        state.SkipWithError("the page did not load");
        return;
    }
    const auto& bridge = page.view->bridge();
    // Taken after loading, so that the trips spent on load and bind don't count: a rise from 5 to
    // 205 over 100 iterations reports 2.
    const int startTrips = bridge.roundTrips();
    std::size_t length = 0;
    for (auto _ : state) {
        const velmora::Text block = page.agent->getDivHtml("b-mainpic");
        length = block.size();
        benchmark::DoNotOptimize(block.data());
    }
    // Checked after the loop to stay out of the timing; it judges the last lookup only.
    if (length == 0) {
        state.SkipWithError("the block was not found");
        return;
    }
    const double trips =
        static_cast<double>(bridge.roundTrips() - startTrips) / static_cast<double>(state.iterations());
    state.counters["round_trips"] = trips;
    state.counters["block_bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_GetDivHtmlOn2000Divs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed. A value already
    // set wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
