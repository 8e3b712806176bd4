#pragma once

// The media every playback line plays: a WAV file made in memory, long enough for a series episode,
// served with byte ranges so that a player can seek in it as in a real service's file.

#include <string>
#include <string_view>

#include "loopback/LoopbackServer.h"

namespace velmora::portal {

// Where the line services and the portal serve the file.
inline constexpr std::string_view kEpisodeMediaPath = "/media/episode.wav";
// Where the portal serves a short line's file, for that line's framed player.
inline constexpr std::string_view kShortEpisodeMediaPath = "/media/short-episode.wav";
inline constexpr int kEpisodeSeconds = 600;

// 8 kHz, 8-bit mono PCM of the given whole seconds: near silence with a soft tick at every whole second.
std::string makeEpisodeWav(int seconds);
// The kEpisodeSeconds file every line plays. Made once.
const std::string& episodeWav();

// The answer to a GET for body: 200 with Accept-Ranges without a Range header, 206 with Content-Range
// for one satisfiable "bytes=first-[last]" or "bytes=-suffix" range, 416 for one past the end. A range
// of another unit or several ranges get the whole body, as the standard allows.
loopback::Response rangedResponse(const loopback::Request& request, const std::string& body,
                                  std::string_view contentType);

}  // namespace velmora::portal
