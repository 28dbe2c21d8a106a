#include "installer/stagingfolder.h"

#include "platform/files.h"
#include "platform/protectedfolder.h"
#include "platform/systemtext.h"

namespace {

constexpr const char* kFolderPrefix = "zek22_";

}  // namespace

Result<std::string> createStagingFolder(StagingFolderClaim& claim, const NumberSource& nextNumber) {
    auto folder = temporaryFolder();
    if (folder.error) return folder;
    // A volume without security would give the new folder no protection.
    auto parent = openFolderToRead(folder.value);
    if (!parent.error && !volumeKeepsSecurity(parent.value.get())) {
        folder = windowsTempFolder();
        if (folder.error) return folder;
        parent = openFolderToRead(folder.value);
    }

    auto created = createFreshlyNamed(folder.value, kFolderPrefix, "", nextNumber, claim.name, createProtectedFolder);
    if (created.error) return created;
    const std::string& path = created.value;
    if (parent.error) return {{}, systemError("open", path, parent.error->code)};
    auto parentFinal = finalPathName(parent.value.get(), folder.value);
    if (parentFinal.error) return {{}, systemError("open", path, parentFinal.error->code)};

    auto held = openFolderToHold(path);
    if (held.error) return {{}, std::move(held.error)};
    if (auto failed = checkProtectedFolder(held.value.get(), path, parentFinal.value)) {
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
