#pragma once

// Readable parameterised test names from a case's description.

#include <cctype>
#include <string>

namespace velmora::http::testing_support {

inline std::string caseName(std::string name) {
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

}  // namespace velmora::http::testing_support
