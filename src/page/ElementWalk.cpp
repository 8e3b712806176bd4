/*
 * Reaches a page's elements by tag name through chained getMember and callMember calls; no step
 * tests its input, since an empty object simply travels on as empty or a zero count.
 */
#include "page/ElementWalk.h"

#include "page/AutomationCalls.h"

namespace velmora::page {

ObjectRef elementsByTag(const ObjectRef& document, const Text& tagName) {
    const ObjectRef body = asObject(getMember(document, "body"));
    const ObjectRef all = asObject(getMember(body, "all"));
    return asObject(callMember(all, "tags", {Value{tagName}}));
}

int elementCount(const ObjectRef& collection) {
    return asNumber(getMember(collection, "length"));
}

ObjectRef elementAt(const ObjectRef& collection, int index) {
    return asObject(callMember(collection, "item", {Value{static_cast<double>(index)}}));
}

}  // namespace velmora::page
