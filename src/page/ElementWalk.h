#pragma once

// The element walk every query uses: document "body", its "all", "tags" with a tag name, then "length"
// once and "item" for positions 0 to length - 1. Each step follows the empty-result rule, so a walk on an
// unbound document or a page without a body visits nothing.

#include "page/Ports.h"
#include "text/Text.h"

namespace velmora::page {

// The collection of the body's elements with that tag name, in document order; empty when unreachable.
ObjectRef elementsByTag(const ObjectRef& document, const Text& tagName);
// The collection's "length" (0 for an empty collection).
int elementCount(const ObjectRef& collection);
// The element at a zero-based position; empty when the collection does not give one.
ObjectRef elementAt(const ObjectRef& collection, int index);

}  // namespace velmora::page
