#include "ui/win32/properties_dialog.h"

#include <shellapi.h>

#include <algorithm>

#include "ui/win32/message_box.h"

namespace varnelo {

namespace {

constexpr int kMargin = 12;
// The values' width: this much at least, and as much as the longest needs up to the widest.
constexpr int kValueWidth = 280;
constexpr int kWidestValue = 600;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
const wchar_t* const kCaptions[] = {L"原位置", L"删除日期", L"大小", L"类型"};

std::wstring OrUnknown(const std::wstring& text) { return text.empty() ? L"未知" : text; }

}  // namespace

PropertiesDialog::PropertiesDialog(const ItemProperties& properties, HWND owner)
    : properties_(properties) {
    CreateDialogWindow(L"VarneloProperties",
                       ApplicationTitle() + L" - " + properties_.name + L" 属性", owner);
    const HWND self = hwnd();
    icon_.Create({.parent = self, .className = WC_STATICW, .style = SS_ICON | SS_REALSIZEIMAGE});
    nameValue_.Create({.parent = self,
                       .className = WC_EDITW,
                       .style = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP,
                       .text = OrUnknown(properties_.name)});
    line_.Create({.parent = self, .className = WC_STATICW, .style = SS_ETCHEDHORZ});
    const std::wstring values[] = {properties_.location, properties_.deleted, properties_.size,
                                   properties_.type};
    // Each caption just before its field: the field takes its name from it.
    for (int i = 0; i < 4; ++i) {
        captions_[i].Create({.parent = self,
                             .className = WC_STATICW,
                             .style = SS_NOPREFIX,
                             .text = std::wstring(kCaptions[i]) + L"："});
        values_[i].Create({.parent = self,
                           .className = WC_EDITW,
                           .style = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP,
                           .text = OrUnknown(values[i])});
    }
    ok_.Create({.parent = self,
                .className = WC_BUTTONW,
                .style = BS_DEFPUSHBUTTON | WS_TABSTOP,
                .text = L"确定",
                .id = IDOK});
    Relayout();
}

void PropertiesDialog::Relayout() {
    const UINT dpi = Dpi();
    font_ = MessageFont(dpi);
    LOGFONTW bold{};
    GetObjectW(font_.get(), sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    bold_ = UniqueFont(CreateFontIndirectW(&bold));

    const int iconSize = GetSystemMetricsForDpi(SM_CXICON, dpi);
    SHFILEINFOW info{};
    const auto large = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"x", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES));
    if (properties_.icon >= 0 && large != nullptr) {
        picture_ = UniqueIcon(ImageList_GetIcon(large, properties_.icon, ILD_NORMAL));
        SendMessageW(icon_.hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(picture_.get()), 0);
    }

    const int margin = Scale(kMargin, dpi);
    const int line = TextExtent(font_.get(), L"国").cy;
    const int rowHeight = line + Scale(8, dpi);
    int captionWidth = 0;
    for (const Control& caption : captions_)
        captionWidth =
            std::max(captionWidth, TextExtent(font_.get(), WindowText(caption.hwnd())).cx);
    const int valueLeft = margin + captionWidth + Scale(8, dpi);
    int valueWidth = Scale(kValueWidth, dpi);
    for (const Control& value : values_)
        valueWidth = std::max(valueWidth,
                              TextExtent(font_.get(), WindowText(value.hwnd())).cx + Scale(8, dpi));
    valueWidth = std::min(valueWidth, Scale(kWidestValue, dpi));
    const int width = valueLeft + valueWidth + margin;

    SetWindowPos(icon_.hwnd(), nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER);
    nameValue_.SetFont(bold_.get());
    const int nameLeft = margin + iconSize + Scale(12, dpi);
    SetWindowPos(nameValue_.hwnd(), nullptr, nameLeft, margin + (iconSize - line) / 2,
                 width - margin - nameLeft, line, SWP_NOZORDER);
    int top = margin + iconSize + Scale(10, dpi);
    SetWindowPos(line_.hwnd(), nullptr, margin, top, width - 2 * margin, 2, SWP_NOZORDER);
    top += Scale(10, dpi);
    for (int i = 0; i < 4; ++i) {
        captions_[i].SetFont(font_.get());
        values_[i].SetFont(font_.get());
        SetWindowPos(captions_[i].hwnd(), nullptr, margin, top, captionWidth, line, SWP_NOZORDER);
        SetWindowPos(values_[i].hwnd(), nullptr, valueLeft, top, valueWidth, line, SWP_NOZORDER);
        top += rowHeight;
    }
    const int buttonWidth =
        std::max(Scale(kButtonWidth, dpi), TextExtent(font_.get(), L"确定").cx + Scale(16, dpi));
    const int buttonHeight = std::max(Scale(kButtonHeight, dpi), line + Scale(8, dpi));
    top += Scale(8, dpi);
    ok_.SetFont(font_.get());
    SetWindowPos(ok_.hwnd(), nullptr, width - margin - buttonWidth, top, buttonWidth, buttonHeight,
                 SWP_NOZORDER);
    SetClientSize(width, top + buttonHeight + margin);
}

}  // namespace varnelo
