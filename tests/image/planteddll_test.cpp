// A DLL planted beside the setup program, under the name of one that the
// error box loads, with Wine told to prefer such a copy: the setup program
// runs to its error box and never loads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/text.h"
#include "e2e/setuprunner.h"
#include "image/planteddll.h"
#include "support/scratch.h"

namespace {

class PlantedDll : public ::testing::Test {
protected:
    // Runs a copy of the program from a folder that also holds the planted DLL.
    SetupOutcome runBesidePlantedDll(const char* programVariable) {
        const std::string program = downloads.file("ZEKFirmwareUpdateTool-2.2.1-Setup.exe");
        EXPECT_TRUE(CopyFileW(toUtf16(programFromEnvironment(programVariable)).value().c_str(),
                              toUtf16(program).value().c_str(), TRUE));
        EXPECT_TRUE(CopyFileW(toUtf16(programFromEnvironment("ZEK_PLANTED_DLL")).value().c_str(),
                              toUtf16(downloads.file("uxtheme.dll")).value().c_str(), TRUE));
        return runSetup(program, work.path());
    }

    ScratchFolder downloads{"zekdownloads"};
    ScratchFolder work{"zekplantwork"};
    ScratchFolder temp{"zekplanttemp"};
    ScopedEnvironment tmp{"TMP", temp.path()};
    ScopedEnvironment tempVariable{"TEMP", temp.path()};
    ScopedEnvironment installerFails{"ZEK_FAKE_INSTALLER", "exit:3"};
    const std::string marker = work.file("planted-dll-loaded.txt");
    ScopedEnvironment markerVariable{"ZEK_PLANTED_DLL_MARKER", marker};
};

TEST_F(PlantedDll, IsNeverLoadedByTheSetupProgram) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_FAKE_SETUP_PROGRAM");

    EXPECT_FALSE(fileExists(marker)) << "loaded by " << readFileBytes(marker);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_TRUE(run.boxShown);
    EXPECT_EQ(run.boxBody, "The 2.2.0 installer reported an error:\n\nexit status 3\n\n");
}

// The same program without the search limit shows that the DLL would be taken.
TEST_F(PlantedDll, IsLoadedByTheProgramWithoutTheSearchLimit) {
    const SetupOutcome run = runBesidePlantedDll("ZEK_SETUP_WITHOUT_DLL_SEARCH_LIMIT");

    EXPECT_TRUE(fileExists(marker));
    EXPECT_EQ(run.exitCode, kPlantedDllLoaded);
}

}  // namespace
