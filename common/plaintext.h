#pragma once

#include <string>
#include <string_view>

// A program's output as a window or an event may show it, nothing in it
// taken for an instruction: terminal escape sequences are taken out whole
// (CSI: ESC, "[", parameter and intermediate bytes and a final byte; OSC:
// ESC, "]" and a text up to BEL or ESC "\"); every other control character
// but tab, line feed and carriage return (the C0 controls, ESC outside a
// whole sequence among them, DEL and the C1 controls U+0080 to U+009F) and
// the bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069), which would make the text after them read backwards,
// each become U+FFFD, and so does each byte that is not valid UTF-8 (as a
// window would show it anyway).
std::string plainText(std::string_view utf8);
