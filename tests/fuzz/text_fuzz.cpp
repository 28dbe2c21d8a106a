// Properties of the text conversions over any bytes: UTF-8 to UTF-16 and
// back is stable, valid UTF-8 comes back as it was, and the character steps
// that the box text takes agree with each other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "fuzzcheck.h"

namespace {

void checkConversion(std::string_view utf8) {
    const auto wide = toUtf16(utf8);
    FUZZ_CHECK(wide.has_value() == (utf8.find('\0') == std::string_view::npos));
    if (!wide) return;
    const std::string back = toUtf8(*wide);
    const auto again = toUtf16(back);
    FUZZ_CHECK(again.has_value() && *again == *wide);
    FUZZ_CHECK(toUtf8(*again) == back);
    // Only what was not valid UTF-8 changes, each byte of it into U+FFFD.
    if (back.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK(back == utf8);
    for (const wchar_t unit : *wide) FUZZ_CHECK(unit >= 0 && unit <= 0xFFFF);
}

void checkUtf16(std::string_view bytes) {
    std::wstring units;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                               static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (unit != L'\0') units += unit;
    }
    const std::string utf8 = toUtf8(units);
    const auto wide = toUtf16(utf8);
    FUZZ_CHECK(wide.has_value());
    FUZZ_CHECK(toUtf8(*wide) == utf8);
}

void checkCharacters(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = characterLength(utf8, at);
        FUZZ_CHECK(length >= 1 && length <= 4 && at + length <= utf8.size());
        FUZZ_CHECK(previousCharacterStart(utf8, at + length) == at);
        at += length;
        ++count;
    }
    FUZZ_CHECK(characterCount(utf8) == count);

    const std::string trimmed = trimSpace(utf8);
    FUZZ_CHECK(trimSpace(trimmed) == trimmed);
    FUZZ_CHECK(utf8.find(trimmed) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkConversion(input);
    checkUtf16(input);
    checkCharacters(input);
    return 0;
}
