#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/boxtext.h"

// The end of a UTF-8 text within `maxLines` lines and `maxCharacters`
// characters, as fitTail keeps it in a box where everything fits.
inline std::string keepEnd(std::string_view utf8, std::size_t maxLines, std::size_t maxCharacters) {
    return fitTail("", utf8, maxLines, maxCharacters, unlimitedBox());
}
