// Properties of the installer's output as it is kept and shown, over any
// bytes: the text does not depend on the pieces the output came in, holds no
// NUL and no more than is kept, and once its controls are taken out holds no
// control but tab, line feed and carriage return, no bidirectional control,
// and stays as it is when they are taken out again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/keptoutput.h"
#include "common/plaintext.h"
#include "common/text.h"
#include "fuzzcheck.h"

namespace {

std::string kept(std::string_view bytes, std::size_t piece) {
    KeptOutput output;
    for (std::size_t at = 0; at < bytes.size(); at += piece) output.add(bytes.substr(at, piece));
    return output.finish();
}

bool isShownControl(char32_t codePoint) {
    return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
}

void checkPlain(std::string_view text) {
    const std::string plain = plainText(text);
    FUZZ_CHECK(plainText(plain) == plain);
    for (std::size_t at = 0; at < plain.size();) {
        const Decoded character = decodeAt(plain, at);
        const char32_t c = character.codePoint;
        FUZZ_CHECK(isShownControl(c) || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)));
        FUZZ_CHECK(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069));
        at += character.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces, the rest is the output.
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string whole = kept(output, output.size() + 1);
    FUZZ_CHECK(kept(output, piece) == whole);
    FUZZ_CHECK(whole.find('\0') == std::string::npos);
    FUZZ_CHECK(whole.size() <= kKeptOutputBytes + std::string_view("\u2026\n").size());
    checkPlain(output);
    checkPlain(whole);
    return 0;
}
