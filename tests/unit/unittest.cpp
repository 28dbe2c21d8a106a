#include "unittest.h"

#include <algorithm>

#include "support/scratch.h"

std::vector<unsigned char> payload(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + i / 251) & 0xFF);
    const char magic[] = {'M', 'Z', 'P'};
    std::copy_n(magic, std::min<std::size_t>(size, 3), bytes.begin());
    return bytes;
}

std::string asString(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

NumberSource ScriptedNumbers::source() {
    return [this] {
        const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(draws_), numbers_.size() - 1);
        ++draws_;
        return numbers_[at];
    };
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> entries;
    for (const std::string& name : matchingNames(folder, "*")) {
        if (name != "." && name != "..") entries.push_back(name);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}
