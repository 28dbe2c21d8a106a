/*
 * Turns the tab-separated lines of a folder's start log into records that a test can compare.
 * Waiting reads the whole log afresh every 50 milliseconds until it holds enough records or the
 * limit has passed. Lines of another shape are set aside while polling and fail the test only at
 * the final read, so a line caught half written does no harm.
 */
#include "support/updaterstarts.h"

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace {

constexpr DWORD kStartsLimitMs = 15000;

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(separator, at);
        if (next == std::string::npos) {
            parts.push_back(text.substr(at));
            return parts;
        }
        parts.push_back(text.substr(at, next - at));
        at = next + separator.size();
    }
}

struct StartsLog {
    std::vector<UpdaterStart> starts;
    std::vector<std::string> otherLines;
};

StartsLog readStartsLog(const std::string& folder) {
    StartsLog log;
    for (const std::string& line : split(readFileBytes(folder + "\\zekupdater-starts.log"), "\r\n")) {
        // A log that ends in CR LF leaves an empty last piece: "a\r\n" splits into "a" and "".
        if (line.empty()) continue;
        const auto fields = split(line, "\t");
        if (fields.size() == 4) {
            log.starts.push_back({fields[0], fields[1], fields[2], fields[3]});
        } else {
            log.otherLines.push_back(line);
        }
    }
    return log;
}

}  // namespace

std::vector<UpdaterStart> updaterStarts(const std::string& folder) {
    StartsLog log = readStartsLog(folder);
    for (const std::string& line : log.otherLines) ADD_FAILURE() << "not a start record: " << line;
    return std::move(log.starts);
}

std::vector<UpdaterStart> waitForUpdaterStarts(const std::string& folder, std::size_t count, DWORD thenMs) {
    // The unsigned difference of two tick counts stays right when the counter wraps to zero.
    const DWORD begin = GetTickCount();
    while (readStartsLog(folder).starts.size() < count && GetTickCount() - begin < kStartsLimitMs) Sleep(50);
    Sleep(thenMs);
    return updaterStarts(folder);
}
