#include "platform/messagebox.h"

#include <windows.h>

#include "platform/systemlibrary.h"

void showMessageBox(const wchar_t* body, const wchar_t* title, unsigned flags) {
    const SystemLibrary user32(L"user32.dll");
    const auto messageBox = user32.function<decltype(&::MessageBoxW)>("MessageBoxW");
    if (messageBox != nullptr) messageBox(nullptr, body, title, flags);
}
