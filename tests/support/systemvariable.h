#pragma once

#include <string>

// A variable of the system's environment (a value under HKLM's Session
// Manager\Environment) for the scope; removed at its end. Programs that are
// running keep their own environment: only what reads the system's sees it.
class ScopedSystemVariable {
public:
    ScopedSystemVariable(const std::string& name, const std::string& value);
    ScopedSystemVariable(const ScopedSystemVariable&) = delete;
    ScopedSystemVariable& operator=(const ScopedSystemVariable&) = delete;
    ~ScopedSystemVariable();

    bool made() const { return made_; }

private:
    std::wstring name_;
    bool made_ = false;
};
