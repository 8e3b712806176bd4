#pragma once

// Addresses as the rule runner handles them: resolving a link against its page, and whether an address
// may be requested under a rule's [hosts].

#include <map>
#include <optional>
#include <string>

namespace velmora::rules {

// Spaces, control bytes and bytes beyond ASCII as %XX, as a browser sends them: every address sent is
// ASCII.
std::string escapedBytes(const std::string& text);

// ref resolved against base as a browser resolves an href; nullopt when either is not a URL curl takes.
std::optional<std::string> resolveAddress(const std::string& base, const std::string& ref);

// Why address may not be requested under hosts (name -> "host[:port]"): not http or https, not a URL,
// or its host and port match no declared host (a declared host without a port stands for the scheme's
// default port). Empty when it may.
std::string refusalFor(const std::string& address, const std::map<std::string, std::string>& hosts);

}  // namespace velmora::rules
