#include "support/processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include "common/text.h"
#include "platform/handle.h"

std::string runningProcesses() {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid()) return "(no process snapshot: error " + std::to_string(GetLastError()) + ")\n";
    std::string list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        list += "  " + toUtf8(entry.szExeFile) + " (id " + std::to_string(entry.th32ProcessID) + ", parent " +
                std::to_string(entry.th32ParentProcessID) + ")\n";
    }
    return list;
}
