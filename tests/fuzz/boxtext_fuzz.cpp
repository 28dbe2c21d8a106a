// Properties of fitting the end of a text into a message box over any text
// and bounds: the head is kept as it is; what follows it stays within the
// bounds of lines and characters; and in a box where everything fits, it is
// the tail itself or the mark of the cut and an end of the tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/boxtext.h"
#include "common/text.h"
#include "fuzzcheck.h"

namespace {

const std::string kCutMark = "\xE2\x80\xA6\n";

// Lines as a box draws them: a CR LF pair ends one line.
std::size_t lineCount(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++lines;
    }
    return lines;
}

void checkBounds(std::string_view head, std::string_view fitted, std::size_t maxLines, std::size_t maxCharacters) {
    FUZZ_CHECK(fitted.substr(0, head.size()) == head);
    const std::string_view kept = fitted.substr(head.size());
    FUZZ_CHECK(lineCount(kept) <= maxLines);
    FUZZ_CHECK(characterCount(kept) <= maxCharacters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Room for the mark and a line below it at least: 2 to 65 lines, 2 to
    // 1,025 characters.
    const std::size_t maxLines = 2 + data[0] % 64;
    const std::size_t maxCharacters = 2 + (data[1] | data[2] << 8) % 1024;
    const std::size_t width = 1 + data[3] % 80;  // characters across a line of a narrow box
    const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t split = input.find('\0');
    const std::string_view head = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const std::string_view tail = split == std::string_view::npos ? input : input.substr(split + 1);

    const std::string fitted = fitTail(head, tail, maxLines, maxCharacters, unlimitedBox());
    checkBounds(head, fitted, maxLines, maxCharacters);
    const std::string_view kept = std::string_view(fitted).substr(head.size());
    // Where nothing is too wide, a tail within the bounds is kept whole.
    if (lineCount(tail) <= maxLines && characterCount(tail) <= maxCharacters) FUZZ_CHECK(kept == tail);
    if (kept != tail) {
        FUZZ_CHECK(kept.substr(0, kCutMark.size()) == kCutMark);
        const std::string_view end = kept.substr(kCutMark.size());
        FUZZ_CHECK(end.size() <= tail.size() && tail.substr(tail.size() - end.size()) == end);
    }

    BoxFit narrow;
    narrow.fitsAcross = [width](std::string_view piece) { return characterCount(piece) <= width; };
    narrow.fitsOnScreen = [maxLines](std::string_view body) { return lineCount(body) <= maxLines + 8; };
    checkBounds(head, fitTail(head, tail, maxLines, maxCharacters, narrow), maxLines, maxCharacters);
    return 0;
}
