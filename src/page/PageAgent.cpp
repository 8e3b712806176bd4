/*
 * Finds the document behind a browser window and reads or rewrites its elements. bind looks for a
 * window of class kDocumentWindowClass at or below the given handle and keeps its document in
 * document_, which the queries then walk, so until a bind has obtained one they yield empty texts
 * and zero counts. The collecting methods append to parallel arrays, where entries pushed in the
 * same step describe the same element.
 */
#include "page/PageAgent.h"

#include <array>

#include "page/AutomationCalls.h"
#include "page/ElementWalk.h"

namespace velmora::page {

namespace {

constexpr int kDocumentRequestTimeoutMs = 1000;
constexpr std::size_t kClassNameBufferSize = 50;

}  // namespace

// The windows port needs no per-thread set-up, so construction and destruction only manage the
// document reference (released by its shared_ptr).
PageAgent::PageAgent(WindowSystem& windows) : windows_(windows) {
}

PageAgent::~PageAgent() = default;

bool PageAgent::bind(WindowHandle handle) {
    // A handle that is not a window leaves the earlier binding and document untouched.
    if (!isWindowHandle(windows_, handle)) {
        return false;
    }
    boundWindow_ = handle;
    attachDocument(handle, document_);
    // Tells whether a document is held at all, which after a failed attach may be the one from an
    // earlier bind.
    return document_ != nullptr;
}

// Searches depth first: each child is tested, then its whole subtree, before the next sibling.
// Returns 0 when no descendant has the class.
WindowHandle PageAgent::findDocumentWindow(WindowHandle parent) {
    WindowHandle child = windows_.nextChild(parent, 0);
    while (child > 0) {
        if (windowClassName(windows_, child) == kDocumentWindowClass) {
            return child;
        }
        if (const WindowHandle found = findDocumentWindow(child); found != 0) {
            return found;
        }
        child = windows_.nextChild(parent, child);
        windows_.pumpEvents();
    }
    return 0;
}

bool PageAgent::attachDocument(WindowHandle handle, ObjectRef& target) {
    // The window itself may already be the document window; its descendants are searched only when
    // it is not.
    if (windowClassName(windows_, handle) != kDocumentWindowClass) {
        handle = findDocumentWindow(handle);
        if (handle == 0) {
            return false;
        }
    }
    ObjectRef newDocument = windows_.requestDocument(handle, kDocumentRequestTimeoutMs);
    if (!newDocument) {
        // The document already held stays: callers only need the latest one obtained, or none.
        return false;
    }
    target = std::move(newDocument);
    return true;
}

ObjectRef PageAgent::findDiv(const Text& key) {
    static constexpr std::array<const char*, 5> kKeyProperties = {"className", "innerText", "name", "id",
                                                                  "title"};
    const ObjectRef divs = elementsByTag(document_, "div");
    const int count = elementCount(divs);
    for (int i = 0; i < count; ++i) {
        ObjectRef div = elementAt(divs, i);
        for (const char* property : kKeyProperties) {
            // The whole value must equal the key, not just contain it. The first div in document
            // order with any matching property wins, so the order of the properties does not
            // affect the result. A missing property reads as empty text, which an empty key
            // matches.
            if (asText(getMember(div, property)) == key) {
                return div;
            }
        }
    }
    return {};
}

Text PageAgent::getDivHtml(const Text& key) {
    // With no matching div the empty object passes through and the result is empty text.
    return asText(getMember(findDiv(key), "outerHTML"));
}

void PageAgent::writeHtml(const Text& html) {
    callMember(document_, "write", {Value{html}});
}

// Appends without clearing, one entry per anchor to each array. A missing property still pushes an
// empty text, which keeps the four arrays aligned.
int PageAgent::collectAnchors(TextArray& targets, TextArray& texts, TextArray& names, TextArray& ids) {
    const ObjectRef anchors = elementsByTag(document_, "a");
    const int count = elementCount(anchors);
    for (int i = 0; i < count; ++i) {
        const ObjectRef anchor = elementAt(anchors, i);
        targets.push_back(asText(getMember(anchor, "href")));
        texts.push_back(asText(getMember(anchor, "innerText")));
        names.push_back(asText(getMember(anchor, "name")));
        ids.push_back(asText(getMember(anchor, "id")));
    }
    return elementCount(anchors);
}

int PageAgent::getLinks(TextArray& texts, TextArray& targets, TextArray& names, TextArray& ids) {
    // The first two arguments change places here; all four share one type, so the compiler would
    // not notice a mix-up.
    return collectAnchors(targets, texts, names, ids);
}

int PageAgent::collectInputs(const Text& typeFilter, TextArray& sources, TextArray& widths,
                             TextArray& heights, TextArray& names, TextArray& ids, TextArray& titles) {
    // Pushes to all six arrays for each element taken, so that a missing property cannot shift
    // later entries.
    const auto append = [&](const ObjectRef& element) {
        sources.push_back(asText(getMember(element, "src")));
        widths.push_back(asText(getMember(element, "width")));
        heights.push_back(asText(getMember(element, "height")));
        names.push_back(asText(getMember(element, "name")));
        ids.push_back(asText(getMember(element, "id")));
        titles.push_back(asText(getMember(element, "title")));
    };

    int count = 0;
    const ObjectRef inputs = elementsByTag(document_, "input");
    const int inputCount = elementCount(inputs);
    for (int i = 0; i < inputCount; ++i) {
        const ObjectRef input = elementAt(inputs, i);
        // The type is looked up inside the filter, not the other way round, so a filter such as
        // "text,button" takes inputs of both types.
        const Text type = asText(getMember(input, "type"));
        // An empty type (an element the browser could not read) would occur in every filter; it is
        // not taken, since browsers always report a type for a real input.
        if (!type.empty() && typeFilter.find(type) != Text::npos) {
            ++count;
            append(input);
        }
    }
    // Images follow all the matching inputs, so the result is not in document order across the two
    // kinds.
    if (typeFilter.find("image") != Text::npos) {
        const ObjectRef images = elementsByTag(document_, "img");
        const int imageCount = elementCount(images);
        for (int i = 0; i < imageCount; ++i) {
            ++count;
            append(elementAt(images, i));
        }
    }
    return count;
}

int PageAgent::getImages(TextArray& sources, TextArray& widths, TextArray& heights, TextArray& names,
                         TextArray& ids, TextArray& titles) {
    // The filter "image" works twice: it selects inputs of that type and switches on the pass over
    // img elements.
    return collectInputs("image", sources, widths, heights, names, ids, titles);
}

Text windowClassName(WindowSystem& windows, WindowHandle handle) {
    std::string name;
    if (!windows.className(handle, name)) {
        // A failed lookup gives 50 spaces, one character longer than any name returned below, so
        // the two cannot be confused.
        return Text(kClassNameBufferSize, ' ');
    }
    // What a zero-terminated 50-byte buffer can hold.
    name = name.substr(0, name.find('\0'));
    // One of the 50 bytes belongs to the terminator, so a 60-character name is cut to 49.
    if (name.size() > kClassNameBufferSize - 1) {
        name.resize(kClassNameBufferSize - 1);
    }
    return name;
}

bool isWindowHandle(WindowSystem& windows, WindowHandle handle) {
    return windows.isWindow(handle);
}

}  // namespace velmora::page
