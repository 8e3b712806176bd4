#pragma once

// A search page's poster block read from the page's text, for a look at a title without a loader view
// (a follow check): the same block the loader view's cut finds, its last link and its last image.

#include "scrape/LoaderCompletion.h"
#include "text/Text.h"

namespace velmora::scrape {

// The first <div> whose class or id is exactly "b-mainpic", up to its own closing tag; its last href
// and last img src, made absolute against pageAddress (an http(s) URL). Addresses of any other scheme
// (javascript:, data:) are skipped. Empty addresses when the page has no such block.
PosterBlock posterBlockInPage(const Text& html, const Text& pageAddress);

// value resolved against base as a browser would for the cases a portal uses: absolute http(s),
// scheme-relative, root-relative and relative to the base's folder. Empty for another scheme.
Text resolveAddress(const Text& base, const Text& value);

}  // namespace velmora::scrape
