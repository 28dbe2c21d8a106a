#include "common/commandline.h"

std::string quotedArgument(std::string_view argument) {
    if (argument.empty()) return "\"\"";
    const bool quoted = argument.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    if (quoted) out += '"';
    // Backslashes are escapes only in front of a quote.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '"') out.append(backslashes + 1, '\\');
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    if (quoted) {
        out.append(backslashes, '\\');  // or the closing quote would be escaped
        out += '"';
    }
    return out;
}
