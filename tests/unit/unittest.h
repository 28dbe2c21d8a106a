#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/writetemp.h"

// Bytes that differ from one offset to the next, beginning with "MZP" like
// the installer images the program stages.
std::vector<unsigned char> payload(std::size_t size);

std::string asString(const std::vector<unsigned char>& bytes);

// Gives the numbers in turn, then the last one for ever, and counts the draws.
class ScriptedNumbers {
public:
    explicit ScriptedNumbers(std::vector<std::uint32_t> numbers) : numbers_(std::move(numbers)) {}
    NumberSource source();
    int draws() const { return draws_; }

private:
    std::vector<std::uint32_t> numbers_;
    int draws_ = 0;
};

// The entries of a folder, without "." and "..".
std::vector<std::string> folderEntries(const std::string& folder);
