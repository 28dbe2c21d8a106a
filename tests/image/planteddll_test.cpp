// A DLL planted beside the setup program, under the name of one that both
// the error box and the completion's COM calls load by name (uxtheme.dll),
// with Wine told to prefer such a copy: the setup program runs to its error
// box, or to its end, and never loads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text.h"
#include "e2e/setuprun.h"
#include "e2e/setuprunner.h"
#include "image/planteddll.h"
#include "support/scratch.h"
#include "support/updaterstarts.h"

namespace {

class PlantedDll : public SetupRun {
protected:
    // Runs a copy of the program from a folder that also holds the planted DLL.
    SetupOutcome runBesidePlantedDll(const char* programVariable) {
        EXPECT_TRUE(CopyFileW(toUtf16(programFromEnvironment(programVariable)).value().c_str(),
                              toUtf16(program).value().c_str(), TRUE));
        EXPECT_TRUE(CopyFileW(toUtf16(programFromEnvironment("ZEK_PLANTED_DLL")).value().c_str(),
                              toUtf16(downloads.file("uxtheme.dll")).value().c_str(), TRUE));
        return runSetup(program, work.path());
    }

    ScratchFolder downloads{"zekdownloads"};
    const std::string program = downloads.file("ZEKFirmwareUpdateTool-2.2.1-Setup.exe");
    const std::string marker = work.file("planted-dll-loaded.txt");
    ScopedEnvironment markerVariable{"ZEK_PLANTED_DLL_MARKER", marker};
};

class PlantedDllAtTheErrorBox : public PlantedDll {
protected:
    ScopedEnvironment installerFails{"ZEK_FAKE_INSTALLER", "exit:3"};
};

TEST_F(PlantedDllAtTheErrorBox, IsNeverLoadedByTheSetupProgram) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_FAKE_SETUP_PROGRAM");

    EXPECT_FALSE(fileExists(marker)) << "loaded by " << readFileBytes(marker);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\n");
}

// The same program without the search limit shows that the DLL would be taken.
TEST_F(PlantedDllAtTheErrorBox, IsLoadedByTheProgramWithoutTheSearchLimit) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_FAKE_SETUP_WITHOUT_DLL_SEARCH_LIMIT");

    EXPECT_TRUE(fileExists(marker));
    EXPECT_EQ(run.exitCode, kPlantedDllLoaded);
}

// Around the stand-in product's installer, the run goes on past the install
// to the updater's start.
TEST_F(PlantedDll, IsNeverLoadedByASetupProgramThatRunsToItsEnd) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_SETUP_PROGRAM");

    EXPECT_FALSE(fileExists(marker)) << "loaded by " << readFileBytes(marker);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_EQ(waitForUpdaterStarts(kProductFolder, 1, kAMomentLonger).size(), 1u);
    EXPECT_TRUE(stagedCopies().empty());
}

// Loaded by the setup program itself once the product is installed: by the
// completion, not by the installer or the error box.
TEST_F(PlantedDll, IsLoadedAfterTheInstallByTheProgramWithoutTheSearchLimit) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_SETUP_WITHOUT_DLL_SEARCH_LIMIT");

    EXPECT_EQ(readFileBytes(marker), program + "\n");
    EXPECT_EQ(run.exitCode, kPlantedDllLoaded);
    EXPECT_FALSE(run.boxShown) << run.boxBody;
    EXPECT_TRUE(fileExists(kProductFolder + "\\zekupdater.exe")) << "the installer did not run";
}

}  // namespace
