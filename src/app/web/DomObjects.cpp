/*
 * Answers a script-like walk from document to body to tag list to element, where each step hands
 * out a new object. Document, body and "all" carry the bridge and a generation number, which they
 * pass along until "tags" trades both for a snapshot. The tag collection and its elements then
 * share that snapshot. An unknown member, a wrong argument or a destroyed bridge gives an empty
 * value rather than an error.
 */
#include "app/web/DomObjects.h"

#include <cmath>

namespace velmora::app {

namespace {

const Text* textArgument(const std::vector<page::Value>& args) {
    // A wrong count and a wrong type both end as null, so callers need one check. The pointer
    // refers into args and must not outlive it.
    return args.size() == 1 ? std::get_if<Text>(args.data()) : nullptr;
}

}  // namespace

DomDocument::DomDocument(QPointer<DomBridge> bridge, unsigned generation)
    : bridge_(std::move(bridge)), generation_(generation) {
}

page::Value DomDocument::get(const std::string& member) {
    if (member == "body" && bridge_) {
        // Whether there is a body shows in the first collection taken from it; that saves a round trip.
        return page::ObjectRef(std::make_shared<DomBody>(bridge_, generation_));
    }
    return {};
}

page::Value DomDocument::call(const std::string& member, const std::vector<page::Value>& args) {
    const Text* html = textArgument(args);
    if (member == "write" && html && bridge_) {
        bridge_->write(*html, generation_);
    }
    return {};
}

DomBody::DomBody(QPointer<DomBridge> bridge, unsigned generation)
    : bridge_(std::move(bridge)), generation_(generation) {
}

page::Value DomBody::get(const std::string& member) {
    if (member == "all" && bridge_) {
        return page::ObjectRef(std::make_shared<DomAllCollection>(bridge_, generation_));
    }
    return {};
}

page::Value DomBody::call(const std::string& /*member*/, const std::vector<page::Value>& /*args*/) {
    return {};
}

DomAllCollection::DomAllCollection(QPointer<DomBridge> bridge, unsigned generation)
    : bridge_(std::move(bridge)), generation_(generation) {
}

page::Value DomAllCollection::get(const std::string& /*member*/) {
    return {};
}

page::Value DomAllCollection::call(const std::string& member, const std::vector<page::Value>& args) {
    const Text* tagName = textArgument(args);
    if (member != "tags" || !tagName || !bridge_) {
        return {};
    }
    auto snapshot = bridge_->snapshot(*tagName, generation_);
    if (!snapshot) {
        return {};
    }
    return page::ObjectRef(std::make_shared<DomTagCollection>(std::move(snapshot)));
}

// The snapshot must not be null, since the members read it unchecked; "tags" returns early when it
// gets none.
DomTagCollection::DomTagCollection(std::shared_ptr<DomSnapshot> snapshot) : snapshot_(std::move(snapshot)) {
}

page::Value DomTagCollection::get(const std::string& member) {
    if (member == "length") {
        return static_cast<double>(snapshot_->rows.size());
    }
    return {};
}

page::Value DomTagCollection::call(const std::string& member, const std::vector<page::Value>& args) {
    const double* position = args.size() == 1 ? std::get_if<double>(args.data()) : nullptr;
    // NaN has to be stopped here: it would pass both range comparisons below and reach the cast to
    // int.
    if (member != "item" || !position || !std::isfinite(*position)) {
        return {};
    }
    // Fractions drop toward zero: with 3 rows, 2.9 gives row 2, -0.5 gives row 0, and 3 is out of
    // range.
    const double index = std::trunc(*position);
    if (index < 0 || index >= static_cast<double>(snapshot_->rows.size())) {
        return {};
    }
    return page::ObjectRef(std::make_shared<DomElement>(snapshot_, static_cast<int>(index)));
}

DomElement::DomElement(std::shared_ptr<DomSnapshot> snapshot, int index)
    : snapshot_(std::move(snapshot)), index_(index) {
}

page::Value DomElement::get(const std::string& member) {
    const int cell = DomBridge::snapshotPropertyIndex(member);
    // A filled cell answers without the bridge. A property with no cell, or an empty cell, is
    // asked of the bridge instead.
    if (cell >= 0) {
        const DomSnapshot::Cell& value =
            snapshot_->rows[static_cast<std::size_t>(index_)][static_cast<std::size_t>(cell)];
        if (value) {
            return *value;
        }
    }
    if (!snapshot_->bridge) {
        return {};
    }
    return snapshot_->bridge->elementProperty(*snapshot_, index_, member);
}

page::Value DomElement::call(const std::string& /*member*/, const std::vector<page::Value>& /*args*/) {
    return {};
}

}  // namespace velmora::app
