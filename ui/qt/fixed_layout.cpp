#include "ui/qt/fixed_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

namespace varnelo {

QSize NeededSize(const LayoutSlot& slot) {
    if (const auto* label = qobject_cast<const QLabel*>(slot.widget); label && label->wordWrap())
        return {slot.layout.width, label->heightForWidth(slot.layout.width)};
    // A push button's size hint carries the style's smallest button, not what its text
    // needs: the text and the frame around it are what count.
    if (const auto* button = qobject_cast<const QPushButton*>(slot.widget)) {
        const QStyle* style = button->style();
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const int margin = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        return {text.width() + margin + frame, text.height() + 2 * frame};
    }
    return slot.widget->sizeHint();
}

std::vector<FixedSlot> Measure(const std::vector<LayoutSlot>& controls) {
    std::vector<FixedSlot> measured;
    for (const LayoutSlot& slot : controls) {
        const QSize need = NeededSize(slot);
        const auto* label = qobject_cast<const QLabel*>(slot.widget);
        measured.push_back({.layout = slot.layout,
                            .neededWidth = need.width(),
                            .neededHeight = need.height(),
                            .label = label != nullptr,
                            .centred = label && (label->alignment() & Qt::AlignHCenter)});
    }
    return measured;
}

void Apply(const std::vector<LayoutSlot>& controls, const PlacedControls& placed) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const LayoutBox& box = placed.boxes[i];
        controls[i].widget->setGeometry(box.left, box.top, box.width, box.height);
    }
}

}  // namespace varnelo
