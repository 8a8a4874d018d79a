#include "ui/qt/fixed_layout.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace varnelo {

namespace {

// Between controls that had to move aside.
constexpr int kGap = 4;

}  // namespace

QSize NeededSize(const LayoutSlot& slot) {
    if (const auto* label = qobject_cast<const QLabel*>(slot.widget); label && label->wordWrap())
        return {slot.layout.width(), label->heightForWidth(slot.layout.width())};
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

QRect PlaceRow(const std::vector<LayoutSlot>& row, int dy) {
    std::vector<int> lefts;
    std::vector<QSize> needs;
    for (const LayoutSlot& slot : row) {
        needs.push_back(NeededSize(slot));
        const int pushed =
            lefts.empty() ? 0 : lefts.back() + needs[needs.size() - 2].width() + kGap;
        lefts.push_back(std::max(slot.layout.left(), pushed));
    }
    QRect covered;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const QRect& layout = row[i].layout;
        // A box wider than its text stops short of the next control, which would otherwise
        // lie under it and miss its clicks.
        const int room = i + 1 < row.size() ? lefts[i + 1] - kGap - lefts[i] : layout.width();
        const int width = std::max(needs[i].width(), std::min(layout.width(), room));
        const int height = std::max(needs[i].height(), layout.height());
        row[i].widget->setGeometry(lefts[i], layout.top() + dy, width, height);
        const bool label = qobject_cast<const QLabel*>(row[i].widget) != nullptr;
        covered |= QRect(lefts[i], layout.top() + dy, label ? needs[i].width() : width, height);
    }
    return covered;
}

int PlaceColumn(const std::vector<LayoutSlot>& column) {
    int bottom = 0;
    int right = 0;
    for (const LayoutSlot& slot : column) {
        const QSize need = NeededSize(slot);
        const int top = std::max(slot.layout.top(), bottom == 0 ? 0 : bottom + kGap / 2);
        const int width = std::max(need.width(), slot.layout.width());
        const int height = std::max(need.height(), slot.layout.height());
        slot.widget->setGeometry(slot.layout.left(), top, width, height);
        bottom = top + height;
        right = std::max(right, slot.layout.left() + width);
    }
    return right;
}

}  // namespace varnelo
