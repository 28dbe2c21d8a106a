#include "support/systemvariable.h"

#include <windows.h>

#include "common/text.h"

namespace {

constexpr const wchar_t* kSystemEnvironment = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";

}  // namespace

ScopedSystemVariable::ScopedSystemVariable(const std::string& name, const std::string& value)
    : name_(toUtf16(name).value()) {
    const std::wstring wideValue = toUtf16(value).value();
    made_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSystemEnvironment, name_.c_str(), REG_SZ, wideValue.c_str(),
                            static_cast<DWORD>((wideValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

ScopedSystemVariable::~ScopedSystemVariable() {
    if (made_) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSystemEnvironment, name_.c_str());
}
