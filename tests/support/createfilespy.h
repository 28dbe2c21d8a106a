#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Records every CreateFileW call of the test program, the program's code in
// it included, while it lives: the program's import of CreateFileW leads
// here, and on to the system's. One at a time.
class CreateFileSpy {
public:
    struct Call {
        std::wstring path;
        DWORD flagsAndAttributes;
    };

    CreateFileSpy();
    CreateFileSpy(const CreateFileSpy&) = delete;
    CreateFileSpy& operator=(const CreateFileSpy&) = delete;
    ~CreateFileSpy();

    // False when the import could not be found or changed.
    bool installed() const { return slot_ != nullptr; }
    // The calls made for `path` (compared without letter case).
    std::vector<Call> callsFor(const std::string& path) const;

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};
