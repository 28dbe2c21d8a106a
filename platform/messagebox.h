#pragma once

// MessageBoxW of user32.dll, loaded from the system folder, with no owner
// window. Returns once the box is dismissed; its result is not used.
void showMessageBox(const wchar_t* body, const wchar_t* title, unsigned flags);
