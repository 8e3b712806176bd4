/*
 * Default steps for exchanges that do not override them.
 */
#include "http/HttpExchange.h"

namespace velmora::http {

bool HttpExchange::setLimits(std::chrono::milliseconds /*total*/, std::size_t /*maxBodyBytes*/) {
    return true;
}

bool HttpExchange::readBodyText(Text& body) {
    ByteBuffer bytes;
    const bool ok = readBody(bytes);
    // Appended even after a failure, to keep the bytes read before it.
    body.append(bytes.begin(), bytes.end());
    return ok;
}

}  // namespace velmora::http
