/*
 * Answers the calls of a page agent from the window tree down to single elements. A query starts
 * at requestDocument, goes through the document's body and all objects, narrows to one tag and
 * ends at an element whose properties are read. Body and All share ownership of the document and
 * see its current elements, while collections and elements hold copies that a later load or write
 * does not change. Anything that is not modelled reads as an empty value.
 */
#pragma once

// The loader view as the page agent sees it through its two ports: a view window with one document
// window below it, and a document whose elements are replaced by what a write puts there. Only the
// members the completion handler's queries use are modelled.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "page/Ports.h"

namespace velmora::scrape::testing {

// Plain data: tag is compared exactly, letter case included, and a property missing from the map
// reads as an empty value.
struct FakeElement {
    std::string tag;
    std::map<std::string, page::Value> properties;
};

// Gives an empty value for every member, so a subclass overrides only what it models and passes
// over the rest without an error.
class FakeObject : public page::AutomationObject {
public:
    page::Value get(const std::string&) override { return {}; }
    page::Value call(const std::string&, const std::vector<page::Value>&) override { return {}; }
};

class FakeElementObject : public FakeObject {
public:
    explicit FakeElementObject(FakeElement element) : element_(std::move(element)) {}
    page::Value get(const std::string& member) override {
        const auto it = element_.properties.find(member);
        return it == element_.properties.end() ? page::Value{} : it->second;
    }

private:
    FakeElement element_;
};

class FakeCollection : public FakeObject {
public:
    explicit FakeCollection(std::vector<FakeElement> elements) : elements_(std::move(elements)) {}
    page::Value get(const std::string& member) override {
        // Numbers travel as double in page::Value, so the size is converted here and an index is
        // converted back in call().
        return member == "length" ? page::Value{static_cast<double>(elements_.size())} : page::Value{};
    }
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override {
        const double* index = args.size() == 1 ? std::get_if<double>(&args[0]) : nullptr;
        // The null test must come before the comparisons that dereference index. With three
        // elements, 0 to 2 pass and 3 is refused; a fraction such as 1.5 passes and is cut to 1
        // below.
        if (member != "item" || index == nullptr || *index < 0 ||
            *index >= static_cast<double>(elements_.size())) {
            return {};
        }
        return page::ObjectRef(
            std::make_shared<FakeElementObject>(elements_[static_cast<std::size_t>(*index)]));
    }

private:
    // The state at the time of the tags call; later writes to the document do not reach it.
    std::vector<FakeElement> elements_;
};

// Instances must be owned by a shared_ptr, because get() calls shared_from_this(), which throws
// std::bad_weak_ptr otherwise.
class FakeDocument : public FakeObject, public std::enable_shared_from_this<FakeDocument> {
public:
    // The elements of the page as loaded.
    void load(std::vector<FakeElement> elements) { elements_ = std::move(elements); }
    // What the document holds after html is written into it; markup not set here leaves it empty.
    void onWrite(const Text& html, std::vector<FakeElement> elements) {
        // The written text must equal this key byte for byte. Setting the same markup again
        // replaces the earlier elements.
        afterWrite_[html] = std::move(elements);
    }
    const std::vector<Text>& writes() const { return writes_; }

    page::Value get(const std::string& member) override {
        // Made on each request and not stored: the body owns the document, so a stored one would
        // form a cycle and neither would be freed.
        return member == "body" ? page::Value{page::ObjectRef(std::make_shared<Body>(shared_from_this()))}
                                : page::Value{};
    }
    page::Value call(const std::string& member, const std::vector<page::Value>& args) override {
        const Text* html = args.size() == 1 ? std::get_if<Text>(&args[0]) : nullptr;
        if (member == "write" && html != nullptr) {
            // Logged before the lookup, so writes without prepared elements appear as well.
            writes_.push_back(*html);
            const auto it = afterWrite_.find(*html);
            // A write replaces the whole page rather than adding to it. The prepared elements are
            // copied, so the same write works again.
            elements_ = it == afterWrite_.end() ? std::vector<FakeElement>{} : it->second;
        }
        return {};
    }

private:
    class All : public FakeObject {
    public:
        explicit All(std::shared_ptr<FakeDocument> document) : document_(std::move(document)) {}
        page::Value call(const std::string& member, const std::vector<page::Value>& args) override {
            const Text* tag = args.size() == 1 ? std::get_if<Text>(&args[0]) : nullptr;
            if (member != "tags" || tag == nullptr) {
                return {};
            }
            std::vector<FakeElement> tagged;
            // Reads the elements at the time of the call, so an All obtained before a write finds
            // what the write left. Page order is kept and becomes the item index.
            for (const FakeElement& element : document_->elements_) {
                if (element.tag == *tag) {
                    tagged.push_back(element);
                }
            }
            return page::ObjectRef(std::make_shared<FakeCollection>(std::move(tagged)));
        }

    private:
        std::shared_ptr<FakeDocument> document_;
    };

    class Body : public FakeObject {
    public:
        explicit Body(std::shared_ptr<FakeDocument> document) : document_(std::move(document)) {}
        page::Value get(const std::string& member) override {
            return member == "all" ? page::Value{page::ObjectRef(std::make_shared<All>(document_))}
                                   : page::Value{};
        }

    private:
        std::shared_ptr<FakeDocument> document_;
    };

    std::vector<FakeElement> elements_;
    std::map<Text, std::vector<FakeElement>> afterWrite_;
    std::vector<Text> writes_;
};

// The loader view's window and its document window.
class FakeLoaderWindows : public page::WindowSystem {
public:
    static constexpr page::WindowHandle kView = 10;
    static constexpr page::WindowHandle kDocumentWindow = 11;

    explicit FakeLoaderWindows(std::shared_ptr<FakeDocument> document) : document_(std::move(document)) {}

    bool isWindow(page::WindowHandle handle) override { return handle == kView || handle == kDocumentWindow; }
    bool className(page::WindowHandle handle, std::string& name) override {
        if (!isWindow(handle)) {
            // name stays as it was, so callers have to go by the result.
            return false;
        }
        name = handle == kView ? "LoaderView" : "Internet Explorer_Server";
        return true;
    }
    page::WindowHandle nextChild(page::WindowHandle parent, page::WindowHandle after) override {
        // The view has exactly one child: asking for the one after kDocumentWindow gives 0, which
        // ends the level, and the document window has no children.
        return parent == kView && after == 0 ? kDocumentWindow : 0;
    }
    void pumpEvents() override {}
    page::ObjectRef requestDocument(page::WindowHandle window, int) override {
        // The view itself has no document to give, so an agent starting at kView has to descend
        // first. The timeout is ignored because the answer is immediate.
        return window == kDocumentWindow ? page::ObjectRef(document_) : page::ObjectRef();
    }

private:
    std::shared_ptr<FakeDocument> document_;
};

}  // namespace velmora::scrape::testing
