#include "platform/environment.h"

#include <windows.h>
#include <userenv.h>
#include <winternl.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/growingbuffer.h"
#include "common/text.h"
#include "platform/systemlibrary.h"
#include "platform/systemtext.h"
#include "platform/textcompare.h"
#include "platform/unique.h"

// ntdll's, which the SDK's headers do not declare; only its type is used.
extern "C" NTSTATUS NTAPI RtlExpandEnvironmentStrings_U(PCWSTR environment, const UNICODE_STRING* source,
                                                        UNICODE_STRING* destination, ULONG* neededBytes);

namespace {

constexpr NTSTATUS kStatusBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);
// The longest text that a Windows string (UNICODE_STRING) holds, in units.
constexpr std::size_t kLongestString = 32767;

// Loaded once and kept for the life of the process, so that no block can
// outlive the library that frees it.
struct EnvironmentCalls {
    SystemLibrary userenv{L"userenv.dll"};
    SystemLibrary ntdll{L"ntdll.dll"};
    decltype(&::CreateEnvironmentBlock) createBlock =
        userenv.function<decltype(&::CreateEnvironmentBlock)>("CreateEnvironmentBlock");
    decltype(&::DestroyEnvironmentBlock) destroyBlock =
        userenv.function<decltype(&::DestroyEnvironmentBlock)>("DestroyEnvironmentBlock");
    decltype(&::RtlExpandEnvironmentStrings_U) expand =
        ntdll.function<decltype(&::RtlExpandEnvironmentStrings_U)>("RtlExpandEnvironmentStrings_U");

    bool loaded() const { return createBlock != nullptr && destroyBlock != nullptr && expand != nullptr; }
};

const EnvironmentCalls& environmentCalls() {
    static const EnvironmentCalls calls;
    return calls;
}

bool destroyEnvironmentBlock(void* block) {
    const auto destroy = environmentCalls().destroyBlock;
    return destroy != nullptr && destroy(block) != 0;
}

using EnvironmentBlock = Unique<void*, &destroyEnvironmentBlock>;

Error expandError(std::uint32_t code) { return makeError("expand: " + systemText(code), code); }

// The value of a variable in an environment block ("NAME=value" entries,
// each ending in a NUL, an empty one last); names in any letter case.
std::optional<std::wstring_view> variable(const wchar_t* block, std::wstring_view name) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
        const std::wstring_view text(entry);
        if (text.size() > name.size() && text[name.size()] == L'=' &&
            sameIgnoringCase(text.substr(0, name.size()), name)) {
            return text.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

// Whether the block's SystemRoot and SystemDrive, where it has them, are the
// system's own folder and its drive.
bool namesTheSystemsFolder(const wchar_t* block) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length < 2 || length >= MAX_PATH) return false;
    const std::wstring_view systemRoot(folder, length);
    const auto root = variable(block, L"SystemRoot");
    const auto drive = variable(block, L"SystemDrive");
    return (!root || sameIgnoringCase(*root, systemRoot)) &&
           (!drive || sameIgnoringCase(*drive, systemRoot.substr(0, 2)));
}

}  // namespace

Result<std::string> expandSystemEnvironmentStrings(const std::string& text) {
    const EnvironmentCalls& calls = environmentCalls();
    if (!calls.loaded()) return {{}, expandError(ERROR_PROC_NOT_FOUND)};
    auto wide = toUtf16(text);
    if (!wide || wide->size() > kLongestString) return {{}, expandError(ERROR_INVALID_PARAMETER)};

    EnvironmentBlock block;
    if (!calls.createBlock(block.put(), nullptr, FALSE)) return {{}, expandError(GetLastError())};
    if (!namesTheSystemsFolder(static_cast<const wchar_t*>(block.get()))) return {{}, expandError(ERROR_INVALID_DATA)};

    const auto sourceBytes = static_cast<USHORT>(wide->size() * sizeof(wchar_t));
    const UNICODE_STRING source{sourceBytes, sourceBytes, wide->data()};
    const auto expanded =
        fillGrowing<wchar_t>(wide->size() + 64, kLongestString, [&](wchar_t* units, std::size_t room) {
            UNICODE_STRING destination{0, static_cast<USHORT>(room * sizeof(wchar_t)), units};
            ULONG neededBytes = 0;  // with the NUL
            const NTSTATUS status =
                calls.expand(static_cast<const wchar_t*>(block.get()), &source, &destination, &neededBytes);
            if (status == 0) return filled(destination.Length / sizeof(wchar_t));
            if (status == kStatusBufferTooSmall) {
                return tooSmall(neededBytes / sizeof(wchar_t), ERROR_INSUFFICIENT_BUFFER);
            }
            return failedWith(ERROR_INVALID_PARAMETER);
        });
    if (!expanded.ok()) return {{}, expandError(expanded.failure)};
    if (std::find(expanded.units.begin(), expanded.units.end(), L'\0') != expanded.units.end()) {
        return {{}, expandError(ERROR_INVALID_DATA)};
    }
    return {toUtf8(std::wstring_view(expanded.units.data(), expanded.units.size())), std::nullopt};
}

std::wstring environmentWith(const wchar_t* block, const Variables& variables) {
    std::vector<std::wstring> entries;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
        entries.emplace_back(entry);
    }
    for (const auto& [name, value] : variables) {
        const std::wstring wideName = toUtf16(name).value_or(std::wstring());
        std::wstring setting = wideName + L"=" + toUtf16(value).value_or(std::wstring());
        const auto nameOf = [](const std::wstring& entry) {
            // A name may begin with "=" (the current folders of drives, "=C:").
            return std::wstring_view(entry).substr(0, entry.find(L'=', 1));
        };
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& entry) {
            return sameIgnoringCase(nameOf(entry), wideName);
        });
        if (same != entries.end()) {
            *same = std::move(setting);
            continue;
        }
        const auto later = std::find_if(entries.begin(), entries.end(), [&](const std::wstring& entry) {
            return orderIgnoringCase(nameOf(entry), wideName) > 0;
        });
        entries.insert(later, std::move(setting));
    }
    std::wstring result;
    for (const std::wstring& entry : entries) {
        result += entry;
        result += L'\0';
    }
    result += L'\0';
    return result;
}

std::wstring ownEnvironmentWith(const Variables& variables) {
    const Unique<wchar_t*, &FreeEnvironmentStringsW> own(GetEnvironmentStringsW());
    // Without it, the child has these variables alone.
    return environmentWith(own.valid() ? own.get() : L"", variables);
}
