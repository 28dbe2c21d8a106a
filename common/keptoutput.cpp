#include "common/keptoutput.h"

#include "common/text.h"

namespace {

// How many of the first bytes tell whether the output is UTF-16.
constexpr std::size_t kTellingBytes = 256;
constexpr char32_t kReplacement = 0xFFFD;

bool startsWithByteOrderMark(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// ASCII text written as UTF-16LE: a NUL after every byte that is not one.
bool looksLikeUtf16(std::string_view bytes) {
    const std::string_view telling = bytes.substr(0, kTellingBytes);
    if (telling.size() < 2) return false;
    for (std::size_t at = 0; at < telling.size(); ++at) {
        if ((telling[at] == '\0') != (at % 2 == 1)) return false;
    }
    return true;
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where the kept part of `text` begins when its first `cut` bytes are
// dropped: at the next line's start, or, when no line begins after the cut,
// at the next character's.
std::size_t keptStart(std::string_view text, std::size_t cut) {
    const std::size_t lineEnd = text.find_first_of("\r\n", cut);
    if (lineEnd != std::string_view::npos) {
        std::size_t next = lineEnd + 1;
        if (text[lineEnd] == '\r' && next < text.size() && text[next] == '\n') ++next;
        if (next < text.size()) return next;
    }
    // A UTF-8 character has at most three continuation bytes.
    for (std::size_t skipped = 0; skipped < 3 && cut < text.size() && isContinuation(text[cut]); ++skipped) ++cut;
    return cut;
}

}  // namespace

void KeptOutput::add(std::string_view bytes) {
    if (encoding_ != Encoding::undecided) {
        addDecided(bytes);
        return;
    }
    head_.append(bytes);
    if (head_.size() >= kTellingBytes) decide();
}

std::string KeptOutput::finish() {
    if (encoding_ == Encoding::undecided) decide();
    if (pendingByte_ >= 0 || pendingHigh_ != 0) appendUtf8(text_, kReplacement);
    pendingByte_ = -1;
    pendingHigh_ = 0;
    if (text_.size() > kKeptOutputBytes) cutTo(kKeptOutputBytes);
    if (!cut_) return std::move(text_);
    return "\u2026\n" + text_.substr(keptStart(text_, 0));
}

void KeptOutput::decide() {
    std::string head = std::move(head_);
    head_.clear();
    std::string_view bytes = head;
    if (startsWithByteOrderMark(bytes)) {
        encoding_ = Encoding::utf16;
        bytes.remove_prefix(2);
    } else {
        encoding_ = looksLikeUtf16(bytes) ? Encoding::utf16 : Encoding::utf8;
    }
    text_.reserve(2 * kKeptOutputBytes + 4096);
    addDecided(bytes);
}

void KeptOutput::addDecided(std::string_view bytes) {
    if (encoding_ == Encoding::utf16) {
        addUtf16(bytes);
    } else {
        for (const char byte : bytes) {
            if (byte != '\0') text_ += byte;
        }
    }
    // What came before the kept size is dropped in steps of that size, so
    // that the text is not moved on every add.
    if (text_.size() >= 2 * kKeptOutputBytes) cutTo(kKeptOutputBytes);
}

void KeptOutput::addUtf16(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (pendingByte_ < 0) {
            pendingByte_ = value;
            continue;
        }
        const auto unit = static_cast<char16_t>(pendingByte_ | (value << 8));
        pendingByte_ = -1;
        addUnit(unit);
    }
}

void KeptOutput::addUnit(char16_t unit) {
    if (unit == 0) return;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pendingHigh_ != 0) {
        const char16_t first = pendingHigh_;
        pendingHigh_ = 0;
        if (low) {
            appendUtf8(text_, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        appendUtf8(text_, kReplacement);
    }
    if (high) {
        pendingHigh_ = unit;
    } else {
        appendUtf8(text_, low ? kReplacement : unit);
    }
}

void KeptOutput::cutTo(std::size_t size) {
    text_.erase(0, text_.size() - size);
    cut_ = true;
}
