#pragma once

#include "text/Text.h"

namespace velmora::cli {

// Whether a webRequest message is one of its numbered failure texts rather than a response's status.
bool isRequestFailure(const Text& message);

}  // namespace velmora::cli
