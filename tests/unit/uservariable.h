#pragma once

#include <windows.h>

#include <string>

#include "common/text.h"

// A variable of the user's own environment (HKCU\Environment), which the
// test program's environment does not have, for the scope's duration: what
// a start with the user's environment (CreateEnvironmentBlock) passes on.
class UserVariable {
public:
    UserVariable(const wchar_t* name, const std::string& value) : name_(name) {
        const std::wstring data = toUtf16(value).value();
        set_ = RegSetKeyValueW(HKEY_CURRENT_USER, L"Environment", name, REG_SZ, data.c_str(),
                               static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    UserVariable(const UserVariable&) = delete;
    UserVariable& operator=(const UserVariable&) = delete;
    ~UserVariable() { RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Environment", name_); }
    bool set() const { return set_; }

private:
    const wchar_t* name_;
    bool set_ = false;
};
