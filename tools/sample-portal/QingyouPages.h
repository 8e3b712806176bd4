#pragma once

// What the second sample portal (青柚影视) serves: a present-day layout in UTF-8 with class names (a
// results grid of cards, a title page whose episodes are grouped by source) and the same data as JSON.
// A title page links its episodes by path, as such sites do; the JSON gives them absolute. Resolved
// against the portal, an episode address is absolute as the first portal's are, so that a playback
// line's prefix plus the address plays.

#include <string>
#include <string_view>
#include <vector>

#include "sample-portal/QingyouCatalogue.h"

namespace velmora::portal {

// Keywords longer than this (in bytes, after trimming) are refused rather than searched.
inline constexpr std::size_t kQingyouMaxKeyword = 120;

// The keyword, trimmed of spaces and tabs, is longer than kQingyouMaxKeyword.
bool qingyouKeywordTooLong(std::string_view keyword);
// The titles whose name holds keyword (ASCII letters compared without case), in catalogue order. An
// empty keyword finds nothing.
std::vector<QingyouTitle> qingyouSearch(const std::vector<QingyouTitle>& titles, std::string_view keyword);

std::string qingyouDetailPath(const QingyouTitle& title);
std::string qingyouPosterPath(const QingyouTitle& title);
// "/play/ID/SOURCE/PART.html", source and part counted from 1.
std::string qingyouEpisodePath(const QingyouTitle& title, int source, int part);

std::string qingyouHomePage(const std::vector<QingyouTitle>& titles);
// keyword as the request gave it; tooLong: the keyword was refused.
std::string qingyouSearchPage(std::string_view keyword, const std::vector<QingyouTitle>& results,
                              bool tooLong);
std::string qingyouDetailPage(const QingyouTitle& title);
std::string qingyouPlayPage(const QingyouTitle& title, int source, int part);
std::string qingyouNotFoundPage(std::string_view target);

std::string qingyouSearchJson(std::string_view keyword, const std::vector<QingyouTitle>& results);
// host ("127.0.0.1:PORT") makes the episodes' absolute addresses.
std::string qingyouDetailJson(const QingyouTitle& title, std::string_view host);
// {"code":CODE,"msg":MESSAGE}
std::string qingyouErrorJson(int code, std::string_view message);

}  // namespace velmora::portal
