#include "common/boxtext.h"

#include <algorithm>
#include <vector>

#include "common/text.h"

namespace {

constexpr const char* kCutMark = "\xE2\x80\xA6\n";
constexpr std::size_t kCutMarkCharacters = 2;

// The start of each character, and the text's end last.
std::vector<std::size_t> characterStarts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < utf8.size(); at += characterLength(utf8, at)) starts.push_back(at);
    starts.push_back(utf8.size());
    return starts;
}

// The last `count` characters of a text.
std::string_view lastCharacters(std::string_view utf8, std::size_t count) {
    std::size_t at = utf8.size();
    for (std::size_t taken = 0; taken < count && at > 0; ++taken) at = previousCharacterStart(utf8, at);
    return utf8.substr(at);
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 1;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool pairedCarriageReturn = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        if (isLineEnd(text[at]) && !pairedCarriageReturn) ++lines;
    }
    return lines;
}

// Where a row may end: behind the spaces that follow a word.
std::vector<std::size_t> rowEnds(std::string_view line) {
    std::vector<std::size_t> ends;
    const std::size_t firstWord = std::min(line.find_first_not_of(' '), line.size());
    for (std::size_t at = firstWord + 1; at < line.size(); ++at) {
        if (line[at - 1] == ' ' && line[at] != ' ') ends.push_back(at);
    }
    return ends;
}

// The longest start of `text`, of one character at least, that fits across:
// as many characters as fit.
std::size_t fittingCharacters(std::string_view text, const std::function<bool(std::string_view)>& fitsAcross) {
    const std::vector<std::size_t> starts = characterStarts(text);
    std::size_t low = 1;
    std::size_t high = starts.size() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (fitsAcross(text.substr(0, starts[middle]))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return starts[low];
}

// A row's spaces at its end run past the box's edge, unseen.
std::string_view withoutTrailingSpaces(std::string_view row) {
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    return row;
}

// Appends one line, a line feed behind each row but the last, rows ending
// as the box's wrapping ends them: after the last whole word (with the
// spaces behind it) that fits. A word that does not fit on a row of its own
// is broken within. Longer rows never take less room.
void breakLine(std::string_view line, const std::function<bool(std::string_view)>& fitsAcross, std::string& out) {
    const auto fits = [&fitsAcross](std::string_view row) { return fitsAcross(withoutTrailingSpaces(row)); };
    while (!fits(line)) {
        const std::vector<std::size_t> ends = rowEnds(line);
        // The first end that does not fit; the one before it is the row's.
        std::size_t low = 0;
        std::size_t high = ends.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (fits(line.substr(0, ends[middle]))) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        std::size_t rowEnd = 0;
        if (low > 0) {
            rowEnd = ends[low - 1];
        } else {
            const std::string_view firstWord = line.substr(0, ends.empty() ? line.size() : ends.front());
            rowEnd = fittingCharacters(firstWord, fitsAcross);
            // One character wider than a row is shown as it is.
            if (rowEnd == line.size()) break;
        }
        out += line.substr(0, rowEnd);
        out += '\n';
        line = line.substr(rowEnd);
    }
    out += line;
}

struct Kept {
    std::string text;
    std::size_t lines = 0;
    std::size_t characters = 0;
};

class TailFitter {
public:
    TailFitter(std::string_view head, std::size_t maxLines, std::size_t maxCharacters, const BoxFit& box)
        : head_(head), maxLines_(maxLines), maxCharacters_(maxCharacters), box_(box) {}

    bool fitsWhole(const Kept& kept) const {
        return kept.lines <= maxLines_ && kept.characters <= maxCharacters_ && box_.fitsOnScreen(head_ + kept.text);
    }

    bool fitsBelowTheMark(const Kept& kept) const {
        return kept.lines + 1 <= maxLines_ && kept.characters + kCutMarkCharacters <= maxCharacters_ &&
               box_.fitsOnScreen(marked(kept));
    }

    std::string marked(const Kept& kept) const { return head_ + kCutMark + kept.text; }

    // The longest end of one line that fits below the mark, when not even
    // the whole line does.
    Kept endOfLine(std::string_view line) const {
        const std::vector<std::size_t> starts = characterStarts(line);
        const auto endFrom = [&](std::size_t index) {
            const std::string_view end = line.substr(starts[index]);
            return Kept{std::string(end), lineCount(end), starts.size() - 1 - index};
        };
        // Ends from the whole line (index 0) down to nothing (the last
        // index); the first that fits is the longest, as fewer characters
        // never take more room.
        std::size_t low = 0;
        std::size_t high = starts.size() - 1;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (fitsBelowTheMark(endFrom(middle))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return endFrom(low);
    }

private:
    std::string head_;
    std::size_t maxLines_;
    std::size_t maxCharacters_;
    const BoxFit& box_;
};

}  // namespace

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

BoxFit unlimitedBox() {
    return {[](std::string_view) { return true; }, [](std::string_view) { return true; }};
}

std::string breakWideLines(std::string_view utf8, const std::function<bool(std::string_view)>& fitsAcross) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (isLineEnd(utf8[at])) {
            out += utf8[at++];
            continue;
        }
        std::size_t end = at;
        while (end < utf8.size() && !isLineEnd(utf8[end])) ++end;
        breakLine(utf8.substr(at, end - at), fitsAcross, out);
        at = end;
    }
    return out;
}

std::string fitTail(std::string_view head, std::string_view tail, std::size_t maxLines,
                    std::size_t maxCharacters, const BoxFit& box) {
    if (tail.empty()) return std::string(head);
    const TailFitter fitter(head, maxLines, maxCharacters, box);
    // Taken line by line from the end, a tail that fits whole would lose its
    // first line whenever its last one, below the mark, does not fit.
    if (lineCount(tail) <= maxLines && characterCount(tail) <= maxCharacters) {
        std::string whole = breakWideLines(tail, box.fitsAcross);
        Kept candidate{whole, lineCount(whole), characterCount(whole)};
        if (fitter.fitsWhole(candidate)) return std::string(head) + candidate.text;
    }
    // Lines are taken from the end, each with the line end that follows it.
    Kept kept;
    std::string lineEnd;
    std::size_t end = tail.size();
    while (true) {
        std::size_t begin = end;
        while (begin > 0 && !isLineEnd(tail[begin - 1])) --begin;
        std::string_view content = tail.substr(begin, end - begin);
        // More than the bound of one line can never be shown.
        const bool cutWithin = characterCount(content) > maxCharacters;
        if (cutWithin) content = lastCharacters(content, maxCharacters);
        const std::string line = breakWideLines(content, box.fitsAcross);

        Kept candidate{line + lineEnd + kept.text, kept.lines + lineCount(line),
                       kept.characters + characterCount(line) + characterCount(lineEnd)};
        // The whole tail did not fit (see above): a mark is needed.
        const bool whole = begin == 0 && !cutWithin;
        if (whole || !fitter.fitsBelowTheMark(candidate)) {
            if (kept.lines == 0) kept = fitter.endOfLine(line);
            return fitter.marked(kept);
        }
        kept = std::move(candidate);
        if (begin == 0) return fitter.marked(kept);

        std::size_t endStart = begin - 1;
        if (tail[endStart] == '\n' && endStart > 0 && tail[endStart - 1] == '\r') --endStart;
        lineEnd = std::string(tail.substr(endStart, begin - endStart));
        end = endStart;
    }
}
