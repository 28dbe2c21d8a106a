#include "installer/stagingfolder.h"

#include <string_view>

#include "common/text.h"
#include "platform/files.h"
#include "platform/protectedfolder.h"
#include "platform/systemtext.h"
#include "platform/textcompare.h"

namespace {

constexpr const char* kFolderPrefix = "zek22_";
constexpr std::wstring_view kWideFolderPrefix = L"zek22_";

// The name of a staging folder: "zek22_" and the decimal digits of a 32-bit
// number.
bool isStagingFolderName(std::wstring_view name) {
    if (name.size() <= kWideFolderPrefix.size() || name.size() > kWideFolderPrefix.size() + 10 ||
        !sameIgnoringCase(name.substr(0, kWideFolderPrefix.size()), kWideFolderPrefix)) {
        return false;
    }
    for (const wchar_t unit : name.substr(kWideFolderPrefix.size())) {
        if (unit < L'0' || unit > L'9') return false;
    }
    return true;
}

// The folder's final path with a drive letter: what every later step uses.
Result<std::string> letteredFinalPath(HANDLE folder, const std::string& path, const ProtectedFolderChecks& checks) {
    auto final = checks.dosFinalPath(folder, path);
    if (final.error) return final;
    auto lettered = driveLetterPath(final.value);
    if (!lettered) {
        return {{}, operationError("open", path, "it leads to " + final.value + ", which is on no drive letter",
                                   ERROR_NOT_SUPPORTED)};
    }
    return {std::move(*lettered), std::nullopt};
}

// What a folder's path in Windows' form is without its last name.
std::wstring_view folderAbove(std::wstring_view path) {
    const std::size_t separator = path.rfind(L'\\');
    return separator == std::wstring_view::npos ? std::wstring_view() : path.substr(0, separator);
}

}  // namespace

Result<std::string> stagingParentFolder(bool runAsSystem, bool (*isFolder)(const std::string& path)) {
    if (runAsSystem) {
        auto systemTemp = windowsFolderEntry("SystemTemp");
        if (systemTemp.error || isFolder(systemTemp.value)) return systemTemp;
    }
    return windowsTempFolder();
}

Result<std::string> createStagingFolder(const std::string& parent, StagingFolderClaim& claim,
                                        const NumberSource& nextNumber, const ProtectedFolderChecks& checks) {
    claim.name.created = false;
    auto opened = openFolderToRead(parent);
    if (opened.error) return {{}, std::move(opened.error)};
    HANDLE parentHandle = opened.value.get();
    DWORD attributes = 0;
    if (const std::uint32_t code = checks.attributes(parentHandle, attributes)) {
        return {{}, systemError("open", parent, code)};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {{}, systemError("open", parent, ERROR_DIRECTORY)};
    // A volume without security would give the new folder no protection.
    if (!checks.keepsSecurity(parentHandle)) {
        return {{}, operationError("open", parent, "the volume keeps no security", ERROR_NOT_SUPPORTED)};
    }
    auto lettered = letteredFinalPath(parentHandle, parent, checks);
    if (lettered.error) return lettered;
    // The checks of a folder there would see only what its server says.
    if (checks.remote(parentHandle)) {
        return {{}, operationError("open", parent, "it leads to " + lettered.value + ", which is on a remote volume",
                                   ERROR_NOT_SUPPORTED)};
    }
    auto parentFinal = finalPathName(parentHandle, parent);
    if (parentFinal.error) return {{}, std::move(parentFinal.error)};

    auto created = createFreshlyNamed(parent, kFolderPrefix, "", nextNumber, claim.name, createProtectedFolder);
    if (created.error) return created;
    const std::string& path = created.value;
    auto held = openFolderToHold(path);
    if (held.error) return {{}, std::move(held.error)};
    if (auto failed = checkProtectedFolder(held.value.get(), path, parentFinal.value, checks)) {
        // What is there now may be another's folder: it is left alone.
        claim.name.created = false;
        return {{}, std::move(failed)};
    }
    // From here on the folder is reached only by the path that the held
    // handle has: a link on the way there can no longer lead elsewhere.
    auto final = letteredFinalPath(held.value.get(), path, checks);
    if (final.error) return final;
    auto wideFinal = windowsPath(final.value);
    if (!wideFinal) return {{}, systemError("open", final.value, ERROR_INVALID_NAME)};
    claim.name.path = std::move(*wideFinal);
    claim.held = std::move(held.value);
    return final;
}

void deleteStagingFolder(StagingFolderClaim& claim, FolderDeletion& deletion, const wchar_t* stagedCopy) {
    if (!claim.name.created) return;
    const wchar_t* path = claim.name.path.c_str();
    deleteFolderContents(deletion, path, stagedCopy);
    claim.held.reset();
    deleteEmptiedFolder(path);
    claim.name.created = false;
}

void sweepEarlierStagingFolders(const StagingFolderClaim& own, FolderDeletion& deletion) {
    if (!own.name.created || !own.held.valid()) return;
    const std::wstring_view ownPath = own.name.path;
    const std::wstring parent(folderAbove(ownPath));
    const std::wstring_view ownName = ownPath.substr(parent.size() + 1);
    const std::wstring ownSecurity = folderSecurityText(own.held.get());
    auto ownFinal = finalPathName(own.held.get(), toUtf8(ownPath));
    if (parent.empty() || ownSecurity.empty() || ownFinal.error) return;
    const std::string parentFinal(ownFinal.value.substr(0, ownFinal.value.rfind('\\')));

    for (const FoundEntry& entry : matchingEntries(parent + L"\\" + std::wstring(kWideFolderPrefix) + L"*")) {
        const bool plainFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!plainFolder || !isStagingFolderName(entry.name) || sameIgnoringCase(entry.name, ownName)) continue;
        const std::wstring path = parent + L"\\" + entry.name;
        const std::string utf8Path = toUtf8(path);
        // Another run that still goes on holds its folder so that this fails.
        if (!folderOpensForDeletion(utf8Path)) continue;
        // Held as the run holds its own while its contents go: nobody can
        // rename, delete or replace it meanwhile.
        auto held = openFolderToHold(utf8Path);
        if (held.error) continue;
        // Not compared there: the security is, with what the system reads back
        // of the run's own folder.
        const ProtectedFolderChecks inPlace{.compareSecurity = false};
        if (checkProtectedFolder(held.value.get(), utf8Path, parentFinal, inPlace) ||
            folderSecurityText(held.value.get()) != ownSecurity) {
            continue;
        }
        deleteFolderContents(deletion, path.c_str());
        held.value.reset();
        deleteEmptiedFolder(path.c_str());
    }
}
