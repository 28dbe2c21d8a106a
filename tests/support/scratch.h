#pragma once

#include <string>
#include <vector>

// A fresh folder under the test's temporary folder, removed with all it
// holds when the object goes out of scope. Paths are UTF-8.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name = "zektest");
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const std::string& name, const std::string& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    std::wstring name_;
    std::wstring old_;
    bool hadOld_ = false;
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
// The names in a folder that match a wildcard pattern such as "zek22_inner_*.exe".
std::vector<std::string> matchingNames(const std::string& folder, const std::string& pattern);
// Removes a file or folder tree; a missing one is fine.
void removeTree(const std::string& path);
// The folder that holds the running test program.
std::string programFolder();
// A Linux path as a Windows program under Wine names it, through drive Z:.
std::string pathThroughDriveZ(const std::string& linuxPath);
// The small tmpfs that the suite mounts (as root) where the environment
// variable `variable` says, as Wine sees it through drive Z:; empty, with
// `why` saying why, when the variable is not set or nothing is mounted there.
std::string mountedTmpfs(const char* variable, std::string& why);
