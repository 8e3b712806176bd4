#pragma once

// The HTML the sample portal serves, in UTF-8. Title pages follow the portal layouts byte for byte:
// the scrapers cut them with literal markers, so indentation, quotes and CR LF line ends matter here.

#include <string>
#include <string_view>

#include "sample-portal/Catalogue.h"

namespace velmora::portal {

// Escapes &, <, >, " and ' so that request data can be shown in a page.
std::string htmlEscape(std::string_view text);

std::string homePage();
// The search result for keyword (UTF-8): the poster block "b-mainpic" for a known title, a page without
// the block when title is nullptr.
std::string searchPage(const CatalogueTitle* title, std::string_view keyword);
// The title's page in its layout. host ("127.0.0.1:PORT") makes the absolute episode addresses;
// charset is what the meta element declares.
std::string titlePage(const CatalogueTitle& title, std::string_view host, std::string_view charset);
std::string listPage(Group group);
// Where an episode address points: the portal's own page for one part of a title.
std::string partPage(const CatalogueTitle& title, int part);
// A viewing site's page for a title.
std::string sitePage(const CatalogueTitle& title, int site);
// A playback line's player: a video with controls playing the line's media file (seekable), and the
// episode address it was given.
std::string linePage(std::string_view lineName, std::string_view episodeAddress);
// A line that puts its player in a frame from another origin, as real services do: playerAddress is the
// frame's address (embeddedPlayerPage on the portal's port).
std::string framedLinePage(std::string_view lineName, std::string_view episodeAddress,
                           std::string_view playerAddress);
// The framed player alone, playing the media at mediaPath on the portal's port.
std::string embeddedPlayerPage(std::string_view episodeAddress, std::string_view mediaPath);
std::string notFoundPage(std::string_view target);
// What a line whose service is gone answers, with 502.
std::string badGatewayPage();

// Path of a title's page and of its poster.
std::string titlePath(const CatalogueTitle& title);
std::string posterPath(const CatalogueTitle& title);

}  // namespace velmora::portal
