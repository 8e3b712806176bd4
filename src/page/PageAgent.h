#pragma once

#include "page/Ports.h"
#include "text/Text.h"

namespace velmora::page {

// Attaches to the document of an embedded HTML view and runs the element queries the scraper uses.
// Used on the UI thread only.
class PageAgent {
public:
    explicit PageAgent(WindowSystem& windows);
    ~PageAgent();
    PageAgent(const PageAgent&) = delete;
    PageAgent& operator=(const PageAgent&) = delete;

    // Binding.
    bool bind(WindowHandle handle);
    WindowHandle findDocumentWindow(WindowHandle parent);
    bool attachDocument(WindowHandle handle, ObjectRef& target);

    // Element queries. Collectors append to their outputs and never clear them.
    ObjectRef findDiv(const Text& key);
    Text getDivHtml(const Text& key);
    void writeHtml(const Text& html);
    int collectAnchors(TextArray& targets, TextArray& texts, TextArray& names, TextArray& ids);
    int getLinks(TextArray& texts, TextArray& targets, TextArray& names, TextArray& ids);
    int collectInputs(const Text& typeFilter, TextArray& sources, TextArray& widths, TextArray& heights,
                      TextArray& names, TextArray& ids, TextArray& titles);
    int getImages(TextArray& sources, TextArray& widths, TextArray& heights, TextArray& names,
                  TextArray& ids, TextArray& titles);

    const ObjectRef& document() const { return document_; }
    WindowHandle boundWindow() const { return boundWindow_; }

private:
    WindowSystem& windows_;
    ObjectRef document_;
    WindowHandle boundWindow_ = 0;
};

Text windowClassName(WindowSystem& windows, WindowHandle handle);
bool isWindowHandle(WindowSystem& windows, WindowHandle handle);

}  // namespace velmora::page
