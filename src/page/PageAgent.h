#pragma once

#include "page/Ports.h"
#include "text/Text.h"

namespace velmora::page {

// Attaches to the document of an embedded HTML view and runs the element queries the scraper uses.
// Used on the UI thread only. The windows port must outlive the agent.
// Its window vocabulary (handles, a document window of class "Internet Explorer_Server") is the
// program's fixed one; over Qt WebEngine, app/web/QtWindowSystem gives widgets those handles and names.
class PageAgent {
public:
    explicit PageAgent(WindowSystem& windows);
    ~PageAgent();
    PageAgent(const PageAgent&) = delete;
    PageAgent& operator=(const PageAgent&) = delete;

    // Binding. bind returns whether a document is held afterwards, an earlier one included.
    bool bind(WindowHandle handle);
    WindowHandle findDocumentWindow(WindowHandle parent);
    bool attachDocument(WindowHandle handle, ObjectRef& target);

    // Element queries. Collectors append to their outputs and never clear them; one element taken adds
    // one entry to every output, so the entries of one call line up.
    ObjectRef findDiv(const Text& key);
    Text getDivHtml(const Text& key);
    void writeHtml(const Text& html);
    int collectAnchors(TextArray& targets, TextArray& texts, TextArray& names, TextArray& ids);
    int getLinks(TextArray& texts, TextArray& targets, TextArray& names, TextArray& ids);
    int collectInputs(const Text& typeFilter, TextArray& sources, TextArray& widths, TextArray& heights,
                      TextArray& names, TextArray& ids, TextArray& titles);
    int getImages(TextArray& sources, TextArray& widths, TextArray& heights, TextArray& names, TextArray& ids,
                  TextArray& titles);

    const ObjectRef& document() const { return document_; }
    WindowHandle boundWindow() const { return boundWindow_; }

private:
    WindowSystem& windows_;
    ObjectRef document_;
    WindowHandle boundWindow_ = 0;
};

// The class name the document window of an HTML view reports.
inline constexpr const char* kDocumentWindowClass = "Internet Explorer_Server";

// The window's class name as read into a 50-byte buffer: cut to 49 bytes, and fifty spaces (which match
// no class name) when the platform cannot tell.
Text windowClassName(WindowSystem& windows, WindowHandle handle);
bool isWindowHandle(WindowSystem& windows, WindowHandle handle);

}  // namespace velmora::page
