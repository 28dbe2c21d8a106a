// Runs the setup program's own steps, all but the installer run, once each in
// the order the setup runs them, and prints the milliseconds each took, one
// line each ("lookup 12.345"):
//   zekbench-phases STEP...   with the steps
//     staging   write the embedded installer to a staged copy in a staging folder of its
//               own, after sweeping what earlier runs left beside it, and verify it held
//               ("staging-write", "staging-verify"); both are
//               deleted after the last step ("staging-delete")
//     lookup    find the installed product's folder (also printed: "folder ...")
//     options   write the options file into that folder
//     start     start the updater in that folder through the desktop user's shell, or
//               directly when no shell takes it ("start-route shell" or "start-route direct")
// The steps after lookup find the folder first, untimed, when lookup is not asked for.
// Exit code 0 when every step succeeded, 1 when one failed.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

#include "common/paths.h"
#include "installer/innerinstaller.h"
#include "installer/stagedcopy.h"
#include "installer/stagingfolder.h"
#include "installer/writetemp.h"
#include "installfolder/compatini.h"
#include "installfolder/installdir.h"
#include "launch/desktoplaunch.h"
#include "main/directstart.h"
#include "platform/dllsearch.h"
#include "platform/files.h"

namespace {

class Stopwatch {
public:
    Stopwatch() {
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&begun_);
    }
    double milliseconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - begun_.QuadPart) / static_cast<double>(frequency_.QuadPart);
    }

private:
    LARGE_INTEGER frequency_;
    LARGE_INTEGER begun_;
};

template <typename Step>
auto timed(const char* name, Step step) {
    const Stopwatch watch;
    auto result = step();
    std::printf("%s %.3f\n", name, watch.milliseconds());
    return result;
}

bool deleteFile(const std::string& path) {
    const auto wide = windowsPath(path);
    return wide && deleteFileW(wide->c_str()) == 0;
}

int failed(const std::string& what) {
    std::fprintf(stderr, "zekbench-phases: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::set<std::string> known = {"staging", "lookup", "options", "start"};
    std::set<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        if (!known.contains(argv[i])) return failed(std::string("unknown step ") + argv[i]);
        steps.insert(argv[i]);
    }
    if (steps.empty()) return failed("usage: zekbench-phases staging|lookup|options|start...");
    // As the setup program does first, so that the steps load their DLLs as there.
    limitDllSearchToSystemFolder();

    std::string stagedCopy;
    StagingFolderClaim stagingFolder;
    static FolderDeletion deletion;
    TempFileClaim copy;
    if (steps.contains("staging")) {
        auto staged = timed("staging-write", [&] {
            auto parent = stagingParentFolder(false);
            if (parent.error) return parent;
            auto folder = createStagingFolder(parent.value, stagingFolder);
            if (folder.error) return folder;
            sweepEarlierStagingFolders(stagingFolder, deletion);
            return writeTemp(folder.value, "zek22_inner_*.exe", innerInstaller(), copy);
        });
        if (staged.error) {
            deleteStagingFolder(stagingFolder, deletion);
            return failed(staged.error->text);
        }
        stagedCopy = staged.value;
        auto held = timed("staging-verify", [&] { return holdStagedCopy(stagedCopy, innerInstaller()); });
        if (held.error) {
            deleteFile(stagedCopy);
            deleteStagingFolder(stagingFolder, deletion);
            return failed(held.error->text);
        }
    }

    std::string folder;
    if (steps.contains("lookup")) {
        folder = timed("lookup", findInstallDir);
        std::printf("folder %s\n", folder.c_str());
    } else if (steps.contains("options") || steps.contains("start")) {
        folder = findInstallDir();
        if (folder.empty()) return failed("no install folder found");
    }
    if (steps.contains("options")) {
        const Status written = timed("options", [&] { return writeCompatIni(folder); });
        if (written) return failed(written->text);
    }
    if (steps.contains("start")) {
        const std::string updater = joinPath(folder, updaterName);
        const bool byShell = timed("start", [&] {
            if (!launchThroughDesktopShell(updater) || !launchAsDesktopUser(updater)) return true;
            startUpdaterDirectly(updater);
            return false;
        });
        std::printf("start-route %s\n", byShell ? "shell" : "direct");
    }

    if (!stagedCopy.empty() && !timed("staging-delete", [&] {
            const bool deleted = deleteFile(stagedCopy);
            deleteStagingFolder(stagingFolder, deletion);
            return deleted;
        })) {
        return failed("cannot delete " + stagedCopy);
    }
    if (steps.contains("lookup") && folder.empty()) return failed("no install folder found");
    return 0;
}
