#include "installer/stagingfolder.h"

#include <string_view>

#include "common/text.h"
#include "platform/files.h"
#include "platform/protectedfolder.h"
#include "platform/systemtext.h"

namespace {

constexpr std::string_view kFolderPrefix = "zek22_";

// The name of a staging folder: "zek22_" and the decimal digits of a 32-bit
// number.
bool isStagingFolderName(std::string_view name) {
    if (!name.starts_with(kFolderPrefix)) return false;
    const std::string_view digits = name.substr(kFolderPrefix.size());
    return !digits.empty() && digits.size() <= 10 && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The "open" error for a folder whose final path is a place that the run
// does not stage in.
Error leadsElsewhere(const std::string& path, const std::string& place, const char* what) {
    return operationError("open", path, "it leads to " + place + ", which is on " + what, ERROR_NOT_SUPPORTED);
}

// The folder's final path with a drive letter: what every later step uses.
Result<std::string> letteredFinalPath(HANDLE folder, const std::string& path, const ProtectedFolderChecks& checks) {
    auto final = checks.dosFinalPath(folder, path);
    if (final.error) return final;
    auto lettered = driveLetterPath(final.value);
    if (!lettered) return {{}, leadsElsewhere(path, final.value, "no drive letter")};
    return {std::move(*lettered), std::nullopt};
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
    if (checks.remote(parentHandle)) return {{}, leadsElsewhere(parent, lettered.value, "a remote volume")};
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
    const std::string ownPath = toUtf8(own.name.path);
    const std::wstring ownSecurity = folderSecurityText(own.held.get());
    auto ownFinal = finalPathName(own.held.get(), ownPath);
    if (ownSecurity.empty() || ownFinal.error) return;
    // Both with the backslash before a folder's name.
    const std::string parent = ownPath.substr(0, ownPath.rfind('\\') + 1);
    const std::string parentFinal = ownFinal.value.substr(0, ownFinal.value.rfind('\\') + 1);

    for (const FoundEntry& entry : matchingEntries(parent + std::string(kFolderPrefix) + "*")) {
        const std::string path = parent + entry.name;
        const bool plainFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        // Another run that still goes on holds its folder so that it cannot
        // be opened for deletion.
        if (!plainFolder || !isStagingFolderName(entry.name) || path == ownPath || !folderOpensForDeletion(path)) {
            continue;
        }
        // Held as the run holds its own while its contents go: nobody can
        // rename, delete or replace it meanwhile. Its security is compared
        // with what the system reads back of the run's own folder.
        auto held = openFolderToHold(path);
        const auto wide = windowsPath(path);
        if (held.error || !wide ||
            checkProtectedFolder(held.value.get(), path, parentFinal, {.compareSecurity = false}) ||
            folderSecurityText(held.value.get()) != ownSecurity) {
            continue;
        }
        deleteFolderContents(deletion, wide->c_str());
        held.value.reset();
        deleteEmptiedFolder(wide->c_str());
    }
}
