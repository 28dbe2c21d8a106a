#include "common/plaintext.h"

#include "common/text.h"

namespace {

constexpr char kEscape = '\x1B';
constexpr char kBell = '\x07';
constexpr const char* kReplacementUtf8 = "\xEF\xBF\xBD";

bool inRange(char byte, unsigned char low, unsigned char high) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= low && value <= high;
}

// The length of the CSI sequence whose ESC is at `at`, 0 when it is not
// whole.
std::size_t controlSequenceLength(std::string_view text, std::size_t at) {
    std::size_t end = at + 2;
    while (end < text.size() && inRange(text[end], 0x30, 0x3F)) ++end;
    while (end < text.size() && inRange(text[end], 0x20, 0x2F)) ++end;
    if (end < text.size() && inRange(text[end], 0x40, 0x7E)) return end + 1 - at;
    return 0;
}

// The length of the OSC sequence whose ESC is at `at`, 0 when it is not
// whole. Any other control ends it unfinished: a line end or an ESC that
// starts no terminator is text again, never swallowed. The search stops at
// the first control, and the next ESC is one, so that however many
// unfinished sequences a text holds, each byte is looked at twice at most.
std::size_t commandSequenceLength(std::string_view text, std::size_t at) {
    for (std::size_t end = at + 2; end < text.size(); ++end) {
        const char byte = text[end];
        if (byte == kBell) return end + 1 - at;
        if (byte == kEscape) return end + 1 < text.size() && text[end + 1] == '\\' ? end + 2 - at : 0;
        if (inRange(byte, 0x00, 0x1F) || byte == '\x7F') return 0;
    }
    return 0;
}

std::size_t escapeSequenceLength(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return 0;
    if (text[at + 1] == '[') return controlSequenceLength(text, at);
    if (text[at + 1] == ']') return commandSequenceLength(text, at);
    return 0;
}

bool isShown(char32_t codePoint) {
    if (codePoint == '\t' || codePoint == '\n' || codePoint == '\r') return true;
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) return false;
    return !(codePoint >= 0x202A && codePoint <= 0x202E) && !(codePoint >= 0x2066 && codePoint <= 0x2069);
}

}  // namespace

std::string plainText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        if (utf8[at] == kEscape) {
            if (const std::size_t length = escapeSequenceLength(utf8, at)) {
                at += length;
                continue;
            }
        }
        // A byte that is not valid UTF-8 decodes as U+FFFD, and is written as
        // one: kept as it was, two such bytes around a sequence taken out
        // would join into a character, a C1 control or an override among them.
        const Decoded character = decodeAt(utf8, at);
        const bool invalid = character.length == 1 && character.codePoint == 0xFFFD;
        if (!invalid && isShown(character.codePoint)) {
            out.append(utf8.substr(at, character.length));
        } else {
            out += kReplacementUtf8;
        }
        at += character.length;
    }
    return out;
}
