#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 to NUL-terminated UTF-16. Every byte that is not part of valid UTF-8
// becomes one U+FFFD. A text holding a NUL character has no UTF-16 form
// for Windows, so the result is then empty.
std::optional<std::wstring> toUtf16(std::string_view utf8);

// The text without its NUL characters: what a window can show of it, since
// Windows ends a text at its first NUL.
std::string withoutNulCharacters(std::string_view text);

// UTF-16 from Windows to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view utf16);

// Removes white space (Unicode's White_Space characters) from both ends of
// a UTF-8 text. Bytes that are not valid UTF-8 are kept.
std::string trimSpace(std::string_view utf8);

// The length in bytes of the character at `at`: a byte that is not part of
// valid UTF-8 is a character of its own.
std::size_t characterLength(std::string_view utf8, std::size_t at);

// The start of the character that ends at `at`.
std::size_t previousCharacterStart(std::string_view utf8, std::size_t at);

// The number of characters, each invalid byte counting as one.
std::size_t characterCount(std::string_view utf8);

// One character of a UTF-8 text.
struct Decoded {
    char32_t codePoint;  // U+FFFD for a byte that is not part of valid UTF-8
    std::size_t length;  // bytes taken; an invalid byte takes one
};

// Decodes the UTF-8 sequence at `at`. Overlong forms, surrogates, values
// above U+10FFFF and cut-off sequences are invalid: the first byte alone
// then counts as one invalid byte.
Decoded decodeAt(std::string_view utf8, std::size_t at);

// Appends the UTF-8 form of `codePoint`, which is no surrogate and at most
// U+10FFFF.
void appendUtf8(std::string& out, char32_t codePoint);
