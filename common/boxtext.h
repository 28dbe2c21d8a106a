#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// What a message box can show, as the screen it appears on tells it.
struct BoxFit {
    // Whether a row of text (no line ends in it) fits across the box, its
    // tabs expanded from the row's start.
    std::function<bool(std::string_view row)> fitsAcross;
    // Whether the whole box, with this text as its body, fits on the screen.
    std::function<bool(std::string_view body)> fitsOnScreen;
};

// A box for which every text fits: only the bounds of lines and characters count.
BoxFit unlimitedBox();

// Lines end at a line feed, at a carriage return and at the pair of both, as
// a box draws them.
bool isLineEnd(char c);

// Breaks each line that does not fit across the box into rows that do, with
// a line feed behind each row but the last: a row ends behind the spaces
// after its last word that fits, and a word (a run without spaces or line
// ends; tabs belong to it, as a box does not reliably wrap at them) wider
// than a row of its own is broken within, as many characters to a row as
// fit, one at least.
std::string breakWideLines(std::string_view utf8, const std::function<bool(std::string_view)>& fitsAcross);

// `head` followed by as much of the end of `tail` as the box shows: at most
// `maxLines` lines and `maxCharacters` characters of the tail (each byte
// that is not valid UTF-8 counts as one character, as it is shown), with its
// wide lines broken. A tail within the bounds that fits is kept whole.
// Otherwise the kept end begins at a line's start, below a line "…" that
// marks the cut and counts against the bounds; only when the last line alone
// does not fit is it cut within, at a character's start. The head is always
// kept as it is.
std::string fitTail(std::string_view head, std::string_view tail, std::size_t maxLines,
                    std::size_t maxCharacters, const BoxFit& box);
