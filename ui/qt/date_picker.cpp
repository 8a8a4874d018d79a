#include "ui/qt/date_picker.h"

#include <QLocale>

#include "core/date_text.h"

namespace varnelo {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QString::fromStdString(
        FourDigitYearPattern(locale().dateFormat(QLocale::ShortFormat).toStdString())));
    setCalendarPopup(true);
}

// QDateTimeEdit moves between its date fields on Tab; the fields are still reached with
// the arrow keys.
bool DatePicker::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

}  // namespace varnelo
