#include "installer/stagingfolder.h"

#include "platform/files.h"
#include "platform/protectedfolder.h"
#include "platform/systemtext.h"

namespace {

constexpr const char* kFolderPrefix = "zek22_";

}  // namespace

Result<std::string> createStagingFolder(StagingFolderClaim& claim, const NumberSource& nextNumber,
                                       const ProtectedFolderChecks& checks) {
    claim.name.created = false;
    auto folder = windowsTempFolder();
    if (folder.error) return folder;
    auto parent = openFolderToRead(folder.value);
    if (parent.error) return {{}, std::move(parent.error)};
    DWORD attributes = 0;
    if (const std::uint32_t code = attributesByHandle(parent.value.get(), attributes)) {
        return {{}, systemError("open", folder.value, code)};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {{}, systemError("open", folder.value, ERROR_DIRECTORY)};
    // A volume without security would give the new folder no protection.
    if (!volumeKeepsSecurity(parent.value.get())) {
        return {{}, operationError("open", folder.value, "the volume keeps no security", ERROR_NOT_SUPPORTED)};
    }
    auto parentFinal = finalPathName(parent.value.get(), folder.value);
    if (parentFinal.error) return {{}, std::move(parentFinal.error)};

    auto created = createFreshlyNamed(folder.value, kFolderPrefix, "", nextNumber, claim.name, createProtectedFolder);
    if (created.error) return created;
    const std::string& path = created.value;
    auto held = openFolderToHold(path);
    if (held.error) return {{}, std::move(held.error)};
    if (auto failed = checkProtectedFolder(held.value.get(), path, parentFinal.value, checks)) {
        // What is there now may be another's folder: it is left alone.
        claim.name.created = false;
        return {{}, std::move(failed)};
    }
    claim.held = std::move(held.value);
    return created;
}

void deleteStagingFolder(StagingFolderClaim& claim, const wchar_t* stagedCopy) {
    if (!claim.name.created) return;
    const wchar_t* path = claim.name.path.c_str();
    deleteFolderContents(path, stagedCopy);
    claim.held.reset();
    // Not empty: a staged copy still held, which goes at the restart before it.
    if (removeFolderW(path) != 0) static_cast<void>(deleteFileAtRestart(path));
    claim.name.created = false;
}
