#include "support/createfilespy.h"

#include <cstring>
#include <mutex>

#include "common/text.h"

namespace {

std::mutex callsLock;
std::vector<CreateFileSpy::Call> calls;
decltype(&::CreateFileW) systemCreateFile = nullptr;

HANDLE WINAPI recordingCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    {
        const std::lock_guard<std::mutex> lock(callsLock);
        calls.push_back({path == nullptr ? L"" : path, flagsAndAttributes});
    }
    return systemCreateFile(path, access, share, security, disposition, flagsAndAttributes, templateFile);
}

// The slot of the program's import address table that holds kernel32's
// CreateFileW, found by the import's name.
void** importSlot() {
    const auto base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    for (auto library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         library->Name != 0; ++library) {
        if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0) continue;
        auto name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "CreateFileW") == 0) {
                return reinterpret_cast<void**>(&slot->u1.Function);
            }
        }
    }
    return nullptr;
}

bool writeSlot(void** slot, void* value) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection)) return false;
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
    return true;
}

}  // namespace

CreateFileSpy::CreateFileSpy() {
    void** slot = importSlot();
    if (slot == nullptr) return;
    original_ = *slot;
    systemCreateFile = reinterpret_cast<decltype(&::CreateFileW)>(original_);
    {
        const std::lock_guard<std::mutex> lock(callsLock);
        calls.clear();
    }
    if (writeSlot(slot, reinterpret_cast<void*>(&recordingCreateFile))) slot_ = slot;
}

CreateFileSpy::~CreateFileSpy() {
    if (slot_ != nullptr) writeSlot(slot_, original_);
}

std::vector<CreateFileSpy::Call> CreateFileSpy::callsFor(const std::string& path) const {
    const auto wide = toUtf16(path);
    std::vector<Call> found;
    if (!wide) return found;
    const std::lock_guard<std::mutex> lock(callsLock);
    for (const Call& call : calls) {
        if (CompareStringOrdinal(call.path.c_str(), -1, wide->c_str(), -1, TRUE) == CSTR_EQUAL) found.push_back(call);
    }
    return found;
}
