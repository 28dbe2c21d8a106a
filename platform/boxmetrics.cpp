#include "platform/boxmetrics.h"

namespace {

// gdi32 is loaded for as long as a measure holds what these release.
template <typename Function>
Function gdi32Function(const char* name) {
    const HMODULE gdi32 = GetModuleHandleW(L"gdi32.dll");
    if (gdi32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(gdi32, name)));
}

}  // namespace

BOOL deleteGdiDc(HDC dc) {
    const auto deleteDc = gdi32Function<decltype(&::DeleteDC)>("DeleteDC");
    return deleteDc != nullptr && deleteDc(dc);
}

BOOL deleteGdiFont(HFONT font) {
    const auto deleteObject = gdi32Function<decltype(&::DeleteObject)>("DeleteObject");
    return deleteObject != nullptr && deleteObject(font);
}

MessageFontMeasure::MessageFontMeasure() {
    const auto systemParameters = user32_.function<decltype(&::SystemParametersInfoW)>("SystemParametersInfoW");
    const auto systemMetrics = user32_.function<decltype(&::GetSystemMetrics)>("GetSystemMetrics");
    const auto createDc = gdi32_.function<decltype(&::CreateCompatibleDC)>("CreateCompatibleDC");
    const auto createFont = gdi32_.function<decltype(&::CreateFontIndirectW)>("CreateFontIndirectW");
    const auto selectObject = gdi32_.function<decltype(&::SelectObject)>("SelectObject");
    const auto deviceCaps = gdi32_.function<decltype(&::GetDeviceCaps)>("GetDeviceCaps");
    drawText_ = user32_.function<decltype(&::DrawTextW)>("DrawTextW");
    textExtent_ = gdi32_.function<decltype(&::GetTextExtentPoint32W)>("GetTextExtentPoint32W");
    if (!systemParameters || !systemMetrics || !createDc || !createFont || !selectObject || !deviceCaps ||
        !drawText_ || !textExtent_) {
        return;
    }

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    RECT work{};
    if (!systemParameters(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) ||
        !systemParameters(SPI_GETWORKAREA, 0, &work, 0)) {
        return;
    }
    font_.reset(createFont(&metrics.lfMessageFont));
    dc_.reset(createDc(nullptr));
    if (!font_.valid() || !dc_.valid() || selectObject(dc_.get(), font_.get()) == nullptr) return;

    screen_.workWidth = work.right - work.left;
    screen_.workHeight = work.bottom - work.top;
    screen_.dpi = deviceCaps(dc_.get(), LOGPIXELSY);
    screen_.captionHeight = systemMetrics(SM_CYCAPTION);
    const int padding = systemMetrics(SM_CXPADDEDBORDER);
    screen_.frameWidth = systemMetrics(SM_CXFIXEDFRAME) + padding;
    screen_.frameHeight = systemMetrics(SM_CYFIXEDFRAME) + padding;
    screen_.iconWidth = systemMetrics(SM_CXICON);
    screen_.iconHeight = systemMetrics(SM_CYICON);
    // As dialog units are taken from a font: the mean width of the Latin letters.
    const std::wstring_view letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    screen_.averageCharacterWidth = (lineWidth(letters) / 26 + 1) / 2;
    valid_ = screen_.workWidth > 0 && screen_.workHeight > 0 && screen_.dpi > 0 &&
             screen_.averageCharacterWidth > 0;
}

int MessageFontMeasure::lineWidth(std::wstring_view text) const {
    SIZE size{};
    if (!textExtent_(dc_.get(), text.data(), static_cast<int>(text.size()), &size)) return 0;
    return size.cx;
}

int MessageFontMeasure::wrappedHeight(std::wstring_view text, int width) const {
    RECT area{0, 0, width, 0};
    return drawText_(dc_.get(), text.data(), static_cast<int>(text.size()), &area,
                     DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
}
