#include "core/trash_browser.h"

#include <utility>

#include "core/size_text.h"
#include "core/visible_text.h"

namespace varnelo {

TrashBrowser::TrashBrowser(char separator, FolderLister lister)
    : separator_(separator), lister_(std::move(lister)) {}

void TrashBrowser::SetContents(TrashContents contents, DateTextFormat format) {
    contents_ = std::move(contents);
    format_ = std::move(format);
    ShowRoot();
}

int TrashBrowser::RowCount() const {
    return static_cast<int>(folder_ ? entries_.size() : contents_.items.size());
}

std::string TrashBrowser::NameText(int row) const {
    return VisibleText(folder_ ? Entry(row).name : DisplayName(Item(row), separator_));
}

std::string TrashBrowser::OriginalFolderText(int row) const {
    return folder_ ? std::string() : VisibleText(OriginalFolder(Item(row), separator_));
}

std::string TrashBrowser::DeletedText(int row) const {
    if (folder_) return {};
    const auto& deletedAt = Item(row).deletedAt;
    return deletedAt ? FormatDateText(*deletedAt, format_) : std::string();
}

std::string TrashBrowser::SizeText(int row) const {
    if (!folder_) return SizeTextFromBytes(Item(row).sizeBytes);
    // A folder's size inside an item is counted only when asked for (properties).
    const FolderEntry& entry = Entry(row);
    return entry.isDirectory ? std::string() : SizeTextFromBytes(entry.sizeBytes);
}

bool TrashBrowser::IsFolder(int row) const {
    return folder_ ? Entry(row).isDirectory : Item(row).isDirectory;
}

bool TrashBrowser::IsSymlink(int row) const {
    return folder_ ? Entry(row).isSymlink : Item(row).isSymlink;
}

std::int64_t TrashBrowser::ModifiedSeconds(int row) const {
    return folder_ ? Entry(row).modifiedSeconds : Item(row).modifiedSeconds;
}

FolderPlace TrashBrowser::PlaceOfRow(int row) const {
    if (!folder_) {
        const TrashItem& item = Item(row);
        return FolderPlace{.itemPath = item.storePath, .itemId = item.stamp.id, .steps = {}};
    }
    FolderPlace place = folder_->place;
    place.steps.push_back({.name = Entry(row).name, .id = Entry(row).id});
    return place;
}

std::string TrashBrowser::PathOfRow(int row) const {
    const FolderPlace place = PlaceOfRow(row);
    std::string path = place.itemPath;
    for (const FolderStep& step : place.steps) path.append(1, separator_).append(step.name);
    return path;
}

std::vector<std::string> TrashBrowser::FolderNames() const {
    return folder_ ? folder_->names : std::vector<std::string>();
}

std::string TrashBrowser::LocationOfRow(int row) const {
    if (!folder_) return OriginalFolderText(row);
    if (folder_->originalPath.empty()) return {};
    std::string location = folder_->originalPath;
    for (const FolderStep& step : folder_->place.steps)
        location.append(1, separator_).append(step.name);
    return VisibleText(location);
}

std::string TrashBrowser::DeletedTextOfRow(int row) const {
    return folder_ ? folder_->deletedText : DeletedText(row);
}

std::optional<int> TrashBrowser::Show(FolderView view, const std::string& select) {
    FolderListing listing = lister_(view.place);
    if (listing.result != ListingResult::Listed) return std::nullopt;
    folder_ = std::move(view);
    entries_ = std::move(listing.entries);
    int row = entries_.empty() ? -1 : 0;
    const std::string shown = VisibleText(select);
    for (int i = 0; i < RowCount(); ++i) {
        if (VisibleText(entries_[std::size_t(i)].name) == shown) row = i;
    }
    return row;
}

std::optional<int> TrashBrowser::Enter(int row) {
    if (row < 0 || row >= RowCount() || !IsFolder(row)) return std::nullopt;
    FolderView view;
    if (folder_) {
        view = *folder_;
    } else {
        view.originalPath = Item(row).originalPath;
        view.deletedText = DeletedText(row);
    }
    view.names.push_back(NameText(row));
    view.place = PlaceOfRow(row);
    return Show(std::move(view), {});
}

void TrashBrowser::ShowRoot() {
    folder_.reset();
    entries_.clear();
}

std::optional<int> TrashBrowser::Up() {
    if (!folder_) return std::nullopt;
    if (folder_->place.steps.empty()) {
        const std::string itemPath = folder_->place.itemPath;
        ShowRoot();
        for (int i = 0; i < RowCount(); ++i) {
            if (Item(i).storePath == itemPath) return i;
        }
        return -1;
    }
    FolderView up = *folder_;
    const std::string left = up.place.steps.back().name;
    up.place.steps.pop_back();
    up.names.pop_back();
    if (const std::optional<int> row = Show(std::move(up), left)) return row;
    ShowRoot();
    return -1;
}

std::optional<int> TrashBrowser::RelistFolder(const std::string& selected) {
    if (!folder_) return std::nullopt;
    if (const std::optional<int> row = Show(*folder_, selected)) return row;
    ShowRoot();
    return std::nullopt;
}

}  // namespace varnelo
