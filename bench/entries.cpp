// Fills the 32-bit uninstall key the way a crowded machine has it:
//   zekbench-entries others N   adds or removes entries of its own until N entries other than
//                               the product's are there, then checks that the product has one
//                               entry and that it enumerates last
//   zekbench-entries clear      removes every entry of its own
// Exit code 0 when the key is as asked, 1 when not.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kProductMarker = L"ZEK Firmware Update Tool";
// Sorts before any letter or digit, so that these entries enumerate before the product's.
const std::wstring kOwnPrefix = L"!zekbench-other-";

std::wstring ownName(unsigned number) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%05u", number);
    return kOwnPrefix + digits;
}

bool isOwn(const std::wstring& name) { return name.rfind(kOwnPrefix, 0) == 0; }

std::vector<std::wstring> entryNames(HKEY uninstall) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return names;
        }
        names.emplace_back(name, length);
    }
}

bool isProduct(HKEY uninstall, const std::wstring& name) {
    std::vector<wchar_t> text(4096);
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    return RegGetValueW(uninstall, name.c_str(), L"DisplayName", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                        text.data(), &size) == ERROR_SUCCESS &&
           std::wstring_view(text.data()).find(kProductMarker) != std::wstring_view::npos;
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// An entry as installers write them: another program, in a folder of its own.
bool addOther(HKEY uninstall, unsigned number) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(uninstall, ownName(number).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const RegistryKey entry(created);
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%05u", number);
    const std::wstring program = std::wstring(L"Other Program ") + digits;
    const std::wstring folder = L"C:\\Program Files (x86)\\" + program + L"\\";
    return setText(entry.get(), L"DisplayName", program) &&
           setText(entry.get(), L"DisplayVersion", std::wstring(L"1.0.") + digits) &&
           setText(entry.get(), L"Publisher", L"Other Maker") && setText(entry.get(), L"InstallLocation", folder) &&
           setText(entry.get(), L"UninstallString", L"\"" + folder + L"unins000.exe\"");
}

int setOthers(HKEY uninstall, unsigned wanted) {
    std::vector<std::wstring> names = entryNames(uninstall);
    unsigned own = 0;
    unsigned others = 0;
    for (const std::wstring& name : names) {
        if (isOwn(name)) ++own;
        else if (!isProduct(uninstall, name)) ++others;
    }
    if (others > wanted) {
        std::fprintf(stderr, "zekbench-entries: %u other entries are there already\n", others);
        return 1;
    }
    // Own entries are numbered from 0 without gaps: the last ones go first.
    for (; own > wanted - others; --own) RegDeleteTreeW(uninstall, ownName(own - 1).c_str());
    for (; own < wanted - others; ++own) {
        if (!addOther(uninstall, own)) {
            std::fprintf(stderr, "zekbench-entries: cannot add an entry: error %lu\n", GetLastError());
            return 1;
        }
    }

    names = entryNames(uninstall);
    unsigned products = 0;
    bool productLast = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!isProduct(uninstall, names[i])) continue;
        ++products;
        productLast = i + 1 == names.size();
    }
    if (products != 1 || !productLast || names.size() != wanted + 1) {
        std::fprintf(stderr, "zekbench-entries: %zu entries, %u of the product, the product's %s\n", names.size(),
                     products, productLast ? "last" : "not last");
        return 1;
    }
    std::printf("%zu entries: %u others, then the product's\n", names.size(), wanted);
    return 0;
}

int clearOwn(HKEY uninstall) {
    for (const std::wstring& name : entryNames(uninstall)) {
        if (isOwn(name)) RegDeleteTreeW(uninstall, name.c_str());
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring action = argc > 1 ? argv[1] : L"";
    if (!(action == L"others" && argc == 3) && !(action == L"clear" && argc == 2)) {
        std::fprintf(stderr, "usage: zekbench-entries others N | clear\n");
        return 1;
    }
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) {
        std::fprintf(stderr, "zekbench-entries: cannot open the uninstall key\n");
        return 1;
    }
    const RegistryKey uninstall(opened);
    if (action == L"clear") return clearOwn(uninstall.get());
    return setOthers(uninstall.get(), static_cast<unsigned>(std::wcstoul(argv[2], nullptr, 10)));
}
