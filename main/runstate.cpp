#include "main/runstate.h"

#include <windows.h>

#include "installer/stagedcopy.h"
#include "platform/files.h"

namespace {

// In Windows' form from the moment the run takes it, so that deleting it
// needs no memory.
std::wstring& stagedCopy() {
    static std::wstring path;
    return path;
}

}  // namespace

void takeStagedCopy(const std::string& path) { stagedCopy() = windowsPath(path).value_or(std::wstring()); }

void deleteStagedCopyOfRun() {
    if (!stagedCopy().empty()) deleteStagedCopy(stagedCopy().c_str());
}

void abandonRun() {
    deleteStagedCopyOfRun();
    ExitProcess(1);
}
