#pragma once

#include <string>
#include <utility>

#include "core/date_text.h"
#include "core/errors.h"
#include "core/size_text.h"
#include "core/trash_item.h"
#include "core/trash_rows.h"

namespace varnelo {

// The rows straight over the reader's vector, with the texts the list shows, for the
// walks where there is no list on view.
class PlainRows final : public TrashRows {
  public:
    PlainRows(TrashContents contents, DateTextFormat format, char separator)
        : contents_(std::move(contents)), format_(std::move(format)), separator_(separator) {}

    const TrashContents& Contents() const { return contents_; }
    const DateTextFormat& Format() const { return format_; }

    int ItemCount() const override { return int(contents_.items.size()); }
    std::string ItemName(int row) const override {
        return std::string(DisplayName(At(row), separator_));
    }
    std::string ItemDeletedText(int row) const override {
        const auto& deletedAt = At(row).deletedAt;
        return deletedAt ? FormatDateText(*deletedAt, format_) : std::string();
    }
    std::string ItemSizeText(int row) const override {
        return SizeTextFromBytes(At(row).sizeBytes);
    }
    void SelectRow(int row) override { selected_ = row; }
    std::string SelectedStorePath() const override { return At(selected_).storePath; }
    EntryStamp SelectedStamp() const override { return At(selected_).stamp; }
    std::optional<Moment> SelectedDeletedAt() const override { return At(selected_).deletedAt; }
    const TrashItem& SelectedItem() const { return At(selected_); }

  private:
    const TrashItem& At(int row) const {
        if (row < 0 || row >= ItemCount()) throw ListIndexError(row);
        return contents_.items[std::size_t(row)];
    }

    TrashContents contents_;
    DateTextFormat format_;
    char separator_;
    int selected_ = -1;
};

}  // namespace varnelo
