#pragma once

#include <string>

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
