#pragma once

#include <string>

#include "ui/win32/window.h"

namespace varnelo {

// What the properties dialog shows of one row; empty texts show as unknown.
struct ItemProperties {
    std::wstring name;
    std::wstring location;  // the folder the item was deleted from
    std::wstring deleted;
    std::wstring size;
    std::wstring type;
    int icon = -1;  // in the system's image list
};

// The properties of one list row, shown modally with an OK button. Each value is a read-only
// field: it can be selected and copied, and Tab reaches it with its caption as its name.
class PropertiesDialog : public ModalDialog {
  public:
    PropertiesDialog(const ItemProperties& properties, HWND owner);

  private:
    void Relayout() override;

    ItemProperties properties_;
    UniqueFont font_;
    UniqueFont bold_;
    UniqueIcon picture_;
    Control icon_;
    Control nameValue_;
    Control line_;
    Control captions_[4];
    Control values_[4];
    Control ok_;
};

}  // namespace varnelo
