/*
 * Plays the part of a web page for code that walks it through get and call. A walk starts at
 * FakeDocument and goes from body to all, then through tags to a FakeCollection, whose items are
 * FakeElementObjects. The objects are built anew on each request, but they share one DomLog, so a
 * full walk reads as a single sequence such as body, all, tags(a), length, item(0), .href. Unknown
 * members and bad arguments give an empty Value instead of an error. Body and All point back to
 * the document without owning it, so the document must outlive them.
 */
#pragma once

// A small automation-object model of an HTML document for the query tests: a document whose body
// offers "all", "tags", "length" and "item" over elements given as property maps. Every member access
// is written to a shared log so that tests can check the walk itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "page/Ports.h"

namespace velmora::page::testing {

using Properties = std::map<std::string, Value>;

// The tag is compared exactly, case included, with the argument of "tags".
struct FakeElement {
    std::string tag;
    Properties properties;
};

// steps holds the member accesses in order, while writes holds only the texts passed to the
// document's "write".
struct DomLog {
    std::vector<std::string> steps;
    std::vector<Text> writes;
};

// The log is held by shared_ptr, so it stays valid for an object that a test keeps after its
// parent is gone.
class FakeObject : public AutomationObject {
public:
    explicit FakeObject(std::shared_ptr<DomLog> log) : log_(std::move(log)) {}

protected:
    void note(const std::string& step) { log_->steps.push_back(step); }
    std::shared_ptr<DomLog> log_;
};

class FakeElementObject : public FakeObject {
public:
    FakeElementObject(std::shared_ptr<DomLog> log, Properties properties)
        : FakeObject(std::move(log)), properties_(std::move(properties)) {}
    // The leading dot sets element reads apart from those on the document or a collection. The
    // read is noted before the lookup, so asking for an absent property leaves a step too.
    Value get(const std::string& member) override {
        note("." + member);
        const auto it = properties_.find(member);
        return it == properties_.end() ? Value{} : it->second;
    }
    // Answers nothing and, unlike get, leaves no step in the log.
    Value call(const std::string&, const std::vector<Value>&) override { return {}; }

private:
    Properties properties_;
};

// A collection whose items are given directly; a null entry answers "item" with nothing.
class FakeCollection : public FakeObject {
public:
    FakeCollection(std::shared_ptr<DomLog> log, std::vector<ObjectRef> items)
        : FakeObject(std::move(log)), items_(std::move(items)) {}
    Value get(const std::string& member) override {
        note(member);
        if (member == "length") {
            // Sent as a double because that is how a Value carries numbers here; call likewise
            // accepts an index only as a double.
            return static_cast<double>(items_.size());
        }
        return {};
    }
    // Noted before the checks, so a refused call shows up as well: item(3) on three items is
    // logged and gives nothing. Anything but a single number is logged as "?".
    Value call(const std::string& member, const std::vector<Value>& args) override {
        const auto* index = args.size() == 1 ? std::get_if<double>(&args[0]) : nullptr;
        note(member + "(" + (index ? std::to_string(static_cast<int>(*index)) : "?") + ")");
        // The range is checked while the index is still a double, because converting a negative
        // one to size_t would not give a usable position.
        if (member != "item" || !index || *index < 0 || *index >= static_cast<double>(items_.size())) {
            return {};
        }
        const ObjectRef& item = items_[static_cast<std::size_t>(*index)];
        // A null entry becomes an empty Value, not a Value that holds a null object.
        return item ? Value{item} : Value{};
    }

private:
    std::vector<ObjectRef> items_;
};

class FakeDocument : public FakeObject {
public:
    explicit FakeDocument(std::vector<FakeElement> elements, bool hasBody = true)
        : FakeObject(std::make_shared<DomLog>()), elements_(std::move(elements)), hasBody_(hasBody) {}

    // The reference stays valid as long as the document does, and tests may change the log through
    // it.
    DomLog& log() { return *log_; }
    // Makes the position of a tag's collection answer "item" with nothing.
    void dropItem(const std::string& tag, std::size_t position) { dropped_[tag].push_back(position); }

    // With hasBody false the read is still logged but gives nothing, like a document that has no
    // body yet.
    Value get(const std::string& member) override {
        note(member);
        if (member == "body" && hasBody_) {
            return ObjectRef(std::make_shared<Body>(log_, this));
        }
        return {};
    }
    // The step says only "write()"; the text itself goes to writes, and only when it is the single
    // argument and is a Text.
    Value call(const std::string& member, const std::vector<Value>& args) override {
        note(member + "()");
        if (member == "write" && args.size() == 1) {
            if (const auto* text = std::get_if<Text>(&args[0])) {
                log_->writes.push_back(*text);
            }
        }
        return {};
    }

private:
    // As a nested class it may call the document's private itemsOf.
    class All : public FakeObject {
    public:
        All(std::shared_ptr<DomLog> log, FakeDocument* document)
            : FakeObject(std::move(log)), document_(document) {}
        Value get(const std::string& member) override {
            note(member);
            return {};
        }
        Value call(const std::string& member, const std::vector<Value>& args) override {
            const auto* tag = args.size() == 1 ? std::get_if<Text>(&args[0]) : nullptr;
            note(member + "(" + (tag ? *tag : "?") + ")");
            if (member != "tags" || !tag) {
                return {};
            }
            // The collection is a snapshot: a dropItem made later shows only in the next "tags"
            // call.
            return ObjectRef(std::make_shared<FakeCollection>(log_, document_->itemsOf(*tag)));
        }

    private:
        FakeDocument* document_;
    };

    class Body : public FakeObject {
    public:
        Body(std::shared_ptr<DomLog> log, FakeDocument* document)
            : FakeObject(std::move(log)), document_(document) {}
        Value get(const std::string& member) override {
            note(member);
            if (member == "all") {
                return ObjectRef(std::make_shared<All>(log_, document_));
            }
            return {};
        }
        Value call(const std::string&, const std::vector<Value>&) override { return {}; }

    private:
        FakeDocument* document_;
    };

    // Positions count within one tag, in document order. With elements a, b, a and dropItem("a",
    // 1), the third element is emptied, and the collection still reports length 2.
    std::vector<ObjectRef> itemsOf(const std::string& tag) {
        std::vector<ObjectRef> items;
        for (const FakeElement& element : elements_) {
            if (element.tag == tag) {
                items.push_back(std::make_shared<FakeElementObject>(log_, element.properties));
            }
        }
        // The lookup by [] adds an empty list for a tag that was never dropped, so this method
        // cannot be const.
        for (std::size_t position : dropped_[tag]) {
            // A dropped position past the end is ignored.
            if (position < items.size()) {
                items[position] = nullptr;
            }
        }
        return items;
    }

    std::vector<FakeElement> elements_;
    bool hasBody_;
    std::map<std::string, std::vector<std::size_t>> dropped_;
};

}  // namespace velmora::page::testing
