#pragma once

#include <string>

// The Unix side of files under Wine: symbolic links and mode bits.

// The Unix path of a Windows path, through Wine's own export; empty when
// Wine cannot tell.
std::string unixPath(const std::string& path);

// The Unix mode bits (type and permissions, as stat gives them) of the file
// or folder at a Windows path; -1 when Linux cannot tell.
long unixMode(const std::string& path);

// Sets the Unix permission bits of the file or folder at a Windows path;
// false when Linux refuses.
bool setUnixMode(const std::string& path, long mode);

// A Unix symbolic link at `link` that points to `target` (both Windows paths
// under Wine; the target need not exist), as any user who may write the
// link's folder could make it; removed at the end of the scope.
class ScopedUnixSymlink {
public:
    ScopedUnixSymlink(const std::string& link, const std::string& target);
    ScopedUnixSymlink(const ScopedUnixSymlink&) = delete;
    ScopedUnixSymlink& operator=(const ScopedUnixSymlink&) = delete;
    ~ScopedUnixSymlink();

    bool made() const { return made_; }

private:
    std::string unixLink_;
    bool made_ = false;
};
