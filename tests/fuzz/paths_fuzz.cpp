// Properties of the path functions over any text: cleaning is stable and
// never changes whether a path is absolute or which volume it names, and a
// folder joined with a name stays where the folder is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "fuzzcheck.h"

namespace {

std::string withBackslashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = c == '/' ? '\\' : c;
    return out;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

void checkCleaning(std::string_view path) {
    const std::string cleaned = cleanPath(path);
    FUZZ_CHECK(!cleaned.empty());
    FUZZ_CHECK(cleanPath(cleaned) == cleaned);
    FUZZ_CHECK(isAbsolutePath(cleaned) == isAbsolutePath(path));
    FUZZ_CHECK(volumeName(cleaned) == withBackslashes(volumeName(path)));

    const std::string folder = folderOf(path);
    FUZZ_CHECK(cleanPath(folder) == folder);
    FUZZ_CHECK(volumeName(folder) == withBackslashes(volumeName(path)));
    if (isAbsolutePath(path)) FUZZ_CHECK(isAbsolutePath(folder));
}

void checkJoining(std::string_view folder, std::string_view name) {
    const std::string joined = joinPath(folder, name);
    // Nothing joined with nothing is nothing.
    if (folder.empty() && name.empty()) {
        FUZZ_CHECK(joined.empty());
        return;
    }
    FUZZ_CHECK(cleanPath(joined) == joined);
    if (isAbsolutePath(folder)) {
        FUZZ_CHECK(isAbsolutePath(joined));
        FUZZ_CHECK(volumeName(joined) == withBackslashes(volumeName(folder)));
    }
    // A folder relative to the current one gives a path relative to it,
    // whatever the name holds.
    if (!folder.empty() && volumeName(folder).empty() && !isSeparator(folder.front())) {
        FUZZ_CHECK(!isAbsolutePath(joined));
        FUZZ_CHECK(volumeName(joined).empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkCleaning(input);
    // A NUL, which no path holds, splits the input into a folder and a name.
    const std::size_t split = input.find('\0');
    if (split != std::string_view::npos) checkJoining(input.substr(0, split), input.substr(split + 1));
    return 0;
}
