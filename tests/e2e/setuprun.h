#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setuprunner.h"
#include "support/scratch.h"

// The product's usual folder, where the stand-in installer puts it.
extern const std::string kProductFolder;

// The arguments that Windows' parser reads from a command line.
std::vector<std::string> commandLineArguments(const std::string& commandLine);

std::string asHex(const std::string& bytes);

// Where the setup program stages: the Windows folder's Temp (C:\windows\Temp
// under Wine).
std::string windowsTempFolderOfTest();

// The folder's final path with a drive letter, as a program that opens it
// now reaches it (links resolved, the letter case of the names on disk);
// the path itself when the system cannot tell.
std::string finalFolderPath(const std::string& folder);

// Each run gets a temporary folder (TMP and TEMP, which the run is not to
// touch) and a current folder of its own and a machine without the product
// (neither the stand-in's nor the fake installer's entry, nor the usual
// folder), and leaves it that way.
class SetupRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What staging left in the Windows folder's Temp since the test began:
    // staging folders (with the staged copy in them) and staged copies.
    std::vector<std::string> stagedCopies() const;

    const std::string windowsTemp = windowsTempFolderOfTest();
    ScratchFolder work{"zekwork"};
    ScratchFolder temp{"zekrun"};
    ScopedEnvironment tmp{"TMP", temp.path()};
    ScopedEnvironment tempVariable{"TEMP", temp.path()};

private:
    std::wstring previousFolder_;
    std::vector<std::string> stagedBefore_;
};

// A run of the setup program around the fake installer (tests/helpers), told
// what to do through ZEK_FAKE_INSTALLER.
class FakeInstallerRun : public SetupRun {
protected:
    const std::string program = programFromEnvironment("ZEK_FAKE_SETUP_PROGRAM");
};
