#pragma once

#include <windows.h>

#include <string>
#include <thread>

// Another holder of a named mutex, as another run or another account's
// program would be: a thread of its own makes the name with the given
// security (an SDDL string; empty for the default) and holds the mutex until
// it is told to let go, by releasing it or by ending without releasing it
// (abandoning it). The name stays made until the object goes out of scope.
class OtherHolder {
public:
    OtherHolder(const std::wstring& name, const std::wstring& sddl);
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;
    ~OtherHolder();

    // Whether the thread made the name and holds the mutex; else the system error code.
    bool holds() const { return error_ == 0; }
    DWORD error() const { return error_; }

    void release() { letGo(false); }
    void endWithoutRelease() { letGo(true); }

private:
    void letGo(bool abandon);

    HANDLE mutex_ = nullptr;
    DWORD error_ = 0;
    HANDLE ready_;
    HANDLE done_;
    bool abandon_ = false;
    std::thread thread_;
};
