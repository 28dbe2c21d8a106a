#include "standinupdater.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/text.h"

namespace {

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

}  // namespace

StandInUpdater::StandInUpdater() : scratch_("zek launch"), path_(scratch_.file("zekupdater.exe")) {
    const char* built = std::getenv("ZEK_STANDIN_UPDATER");
    const auto source = toUtf16(pathThroughDriveZ(built != nullptr ? built : ""));
    const auto target = toUtf16(path_);
    if (built == nullptr || !CopyFileW(source->c_str(), target->c_str(), TRUE)) {
        ADD_FAILURE() << "cannot copy the stand-in updater (ZEK_STANDIN_UPDATER) to " << path_;
    }
}

std::vector<UpdaterStart> StandInUpdater::starts() const {
    std::vector<UpdaterStart> starts;
    for (const std::string& line : split(readFileBytes(scratch_.file("zekupdater-starts.log")), "\r\n")) {
        if (line.empty()) continue;
        const auto fields = split(line, "\t");
        if (fields.size() != 4) {
            ADD_FAILURE() << "not a start record: " << line;
            continue;
        }
        starts.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return starts;
}

std::vector<UpdaterStart> StandInUpdater::waitForStarts(std::size_t count, DWORD timeoutMs) const {
    const DWORD begin = GetTickCount();
    auto recorded = starts();
    while (recorded.size() < count && GetTickCount() - begin < timeoutMs) {
        Sleep(50);
        recorded = starts();
    }
    return recorded;
}

std::string ownExecutableName() {
    const std::string folder = programFolder();
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return toUtf8(std::wstring_view(self, length)).substr(folder.size() + 1);
}
