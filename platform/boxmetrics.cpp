#include "platform/boxmetrics.h"

#include <vector>

namespace {

// gdi32 is loaded for as long as a measure holds what these release.
template <typename Function>
Function gdi32Function(const char* name) {
    const HMODULE gdi32 = GetModuleHandleW(L"gdi32.dll");
    if (gdi32 == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(gdi32, name)));
}

struct MonitorListing {
    decltype(&::GetMonitorInfoW) monitorInfo;
    std::vector<RECT> workAreas;
    bool complete = true;
};

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    // EnumDisplayMonitors hands the listing back as the LPARAM it was given.
    auto& listing = *reinterpret_cast<MonitorListing*>(context);  // NOLINT(performance-no-int-to-ptr)
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!listing.monitorInfo(monitor, &info)) {
        listing.complete = false;
        return FALSE;
    }
    listing.workAreas.push_back(info.rcWork);
    return TRUE;
}

// The work area of each monitor; none when they cannot all be read.
std::vector<RECT> monitorWorkAreas(const SystemLibrary& user32) {
    const auto enumMonitors = user32.function<decltype(&::EnumDisplayMonitors)>("EnumDisplayMonitors");
    const auto monitorInfo = user32.function<decltype(&::GetMonitorInfoW)>("GetMonitorInfoW");
    if (!enumMonitors || !monitorInfo) return {};
    MonitorListing listing{monitorInfo, {}};
    if (!enumMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&listing)) || !listing.complete) {
        return {};
    }
    return listing.workAreas;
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
    const auto textMetrics = gdi32_.function<decltype(&::GetTextMetricsW)>("GetTextMetricsW");
    const auto textExtent = gdi32_.function<decltype(&::GetTextExtentPoint32W)>("GetTextExtentPoint32W");
    drawText_ = user32_.function<decltype(&::DrawTextW)>("DrawTextW");
    if (!systemParameters || !systemMetrics || !createDc || !createFont || !selectObject || !deviceCaps ||
        !textMetrics || !textExtent || !drawText_) {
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
    TEXTMETRICW text{};
    // As dialog units are taken from a font: the mean width of the Latin letters.
    const std::wstring_view letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE lettersSize{};
    if (!font_.valid() || !dc_.valid() || selectObject(dc_.get(), font_.get()) == nullptr ||
        !textMetrics(dc_.get(), &text) ||
        !textExtent(dc_.get(), letters.data(), static_cast<int>(letters.size()), &lettersSize)) {
        return;
    }

    screen_.workAreas = monitorWorkAreas(user32_);
    if (screen_.workAreas.empty()) screen_.workAreas.push_back(work);
    screen_.dpi = deviceCaps(dc_.get(), LOGPIXELSY);
    screen_.captionHeight = systemMetrics(SM_CYCAPTION);
    const int padding = systemMetrics(SM_CXPADDEDBORDER);
    screen_.frameWidth = systemMetrics(SM_CXFIXEDFRAME) + padding;
    screen_.frameHeight = systemMetrics(SM_CYFIXEDFRAME) + padding;
    screen_.iconWidth = systemMetrics(SM_CXICON);
    screen_.iconHeight = systemMetrics(SM_CYICON);
    screen_.averageCharacterWidth = (lettersSize.cx / 26 + 1) / 2;
    screen_.fontHeight = text.tmHeight - text.tmInternalLeading;
    valid_ = screen_.dpi > 0 && screen_.averageCharacterWidth > 0 && screen_.fontHeight > 0;
}

int MessageFontMeasure::lineWidth(std::wstring_view text) const {
    RECT area{0, 0, 0, 0};
    if (drawText_(dc_.get(), text.data(), static_cast<int>(text.size()), &area,
                  DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT) == 0) {
        return 0;
    }
    return area.right - area.left;
}

int MessageFontMeasure::wrappedHeight(std::wstring_view text, int width) const {
    RECT area{0, 0, width, 0};
    return drawText_(dc_.get(), text.data(), static_cast<int>(text.size()), &area,
                     DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
}
