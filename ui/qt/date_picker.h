#pragma once

#include <QDateEdit>

namespace varnelo {

// The cutoff date picker: the locale's short date with a four-digit year, so that "99"
// can never be taken for 2099, and one Tab press leaves it, as every other control.
class DatePicker : public QDateEdit {
    Q_OBJECT
  public:
    explicit DatePicker(QWidget* parent = nullptr);

  protected:
    bool focusNextPrevChild(bool next) override;
};

}  // namespace varnelo
