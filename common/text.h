#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 to NUL-terminated UTF-16. Every byte that is not part of valid UTF-8
// becomes one U+FFFD. A text holding a NUL character has no UTF-16 form
// for Windows, so the result is then empty.
std::optional<std::wstring> toUtf16(std::string_view utf8);

// UTF-16 from Windows to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view utf16);

// Removes white space (Unicode's White_Space characters) from both ends of
// a UTF-8 text. Bytes that are not valid UTF-8 are kept.
std::string trimSpace(std::string_view utf8);

// The end of a UTF-8 text, bounded to at most `maxLines` lines and
// `maxCharacters` characters (each byte that is not valid UTF-8 counts as one
// character, as it is shown). A text within both bounds is returned
// unchanged. Otherwise the kept end begins at a line's start, below a line
// "…" that marks the cut; only when the last line alone does not fit is it
// cut within, at a character's start. Lines end in a line feed, so CR LF
// counts as one line end.
std::string keepEnd(std::string_view utf8, std::size_t maxLines, std::size_t maxCharacters);
