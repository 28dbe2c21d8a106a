#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much of a program's output is kept: the last 64 KiB of its text, more
// than any message shows of it.
constexpr std::size_t kKeptOutputBytes = 64 * 1024;

// The text of what a program writes to its output, taken as it arrives, of
// which only the end is kept, so that memory stays flat however much it
// writes.
//
// The output is read as UTF-16LE when it begins with the byte order mark
// FF FE (which is dropped), or when in its first 256 bytes every second byte
// is NUL and the bytes between are not (a helper that writes wide
// characters); an unpaired surrogate and a last byte without its pair each
// become U+FFFD. Any other output is taken as UTF-8, its bytes as they are.
// NUL characters are dropped as the output arrives, so that they never push
// text out of what is kept. Of a longer text the last kKeptOutputBytes bytes
// are kept, from the first line's start in them (from a character's start
// when no line begins there), below a line "…" that marks the cut.
class KeptOutput {
public:
    void add(std::string_view bytes);

    // The kept text, as UTF-8; the output must have ended.
    std::string finish();

private:
    enum class Encoding { undecided, utf8, utf16 };

    void decide();
    void addDecided(std::string_view bytes);
    void addUtf16(std::string_view bytes);
    void addUnit(char16_t unit);
    void cutTo(std::size_t size);

    Encoding encoding_ = Encoding::undecided;
    std::string head_;  // the first bytes, until they tell the encoding
    std::string text_;
    bool cut_ = false;
    // Of UTF-16 output: a byte that waits for the other byte of its unit,
    // and a high surrogate that waits for its low one (0 for none).
    int pendingByte_ = -1;
    char16_t pendingHigh_ = 0;
};
