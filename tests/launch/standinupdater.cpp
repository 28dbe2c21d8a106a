#include "standinupdater.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "common/text.h"

StandInUpdater::StandInUpdater() : scratch_("zek launch"), path_(scratch_.file("zekupdater.exe")) {
    const char* built = std::getenv("ZEK_STANDIN_UPDATER");
    const auto source = toUtf16(pathThroughDriveZ(built != nullptr ? built : ""));
    const auto target = toUtf16(path_);
    if (built == nullptr || !CopyFileW(source->c_str(), target->c_str(), TRUE)) {
        ADD_FAILURE() << "cannot copy the stand-in updater (ZEK_STANDIN_UPDATER) to " << path_;
    }
}

std::string ownExecutableName() {
    const std::string folder = programFolder();
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return toUtf8(std::wstring_view(self, length)).substr(folder.size() + 1);
}
