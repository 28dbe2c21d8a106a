#include "support/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include "common/text.h"
#include "platform/handle.h"

namespace {

// Calls `visit` with each running process until it returns false; false
// when there is no snapshot of them.
template <typename Visit>
bool visitProcesses(Visit visit) {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more && visit(entry);
         more = Process32NextW(snapshot.get(), &entry)) {
    }
    return true;
}

}  // namespace

std::string runningProcesses() {
    std::string list;
    const bool listed = visitProcesses([&](const PROCESSENTRY32W& entry) {
        list += "  " + toUtf8(entry.szExeFile) + " (id " + std::to_string(entry.th32ProcessID) + ", parent " +
                std::to_string(entry.th32ParentProcessID) + ")\n";
        return true;
    });
    if (!listed) return "(no process snapshot: error " + std::to_string(GetLastError()) + ")\n";
    return list;
}

DWORD childProcessOf(DWORD parentId) {
    DWORD child = 0;
    visitProcesses([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ParentProcessID == parentId) child = entry.th32ProcessID;
        return child == 0;
    });
    return child;
}
