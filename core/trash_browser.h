#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/date_text.h"
#include "core/folder_listing.h"
#include "core/trash_item.h"

namespace varnelo {

// What the trash list shows, whichever toolkit draws it: the trash's rows, or the entries of
// a folder inside one of its items, reached one step at a time and left the same way. Row
// texts are made when asked for; between two fillings they cannot change.
class TrashBrowser {
  public:
    // Lists a folder inside an item, as the platform can.
    using FolderLister = std::function<FolderListing(const FolderPlace&)>;

    TrashBrowser(char separator, FolderLister lister);

    // Shows the trash's rows, as read now.
    void SetContents(TrashContents contents, DateTextFormat format);
    const TrashContents& Contents() const { return contents_; }
    const DateTextFormat& Format() const { return format_; }

    bool ShowsFolder() const { return folder_.has_value(); }
    // Of the rows on view.
    int RowCount() const;
    // The trash's row, whichever is on view.
    const TrashItem& Item(int row) const { return contents_.items[std::size_t(row)]; }
    // Only while a folder is on view.
    const FolderEntry& Entry(int row) const { return entries_[std::size_t(row)]; }

    // Names and places as they are shown: control characters made visible (VisibleText).
    std::string NameText(int row) const;
    std::string OriginalFolderText(int row) const;  // empty inside a folder
    std::string DeletedText(int row) const;         // empty inside a folder
    std::string SizeText(int row) const;            // empty for a folder inside an item
    bool IsFolder(int row) const;
    bool IsSymlink(int row) const;
    std::int64_t ModifiedSeconds(int row) const;

    FolderPlace PlaceOfRow(int row) const;
    // The row's entry on disk: the item's path, and the steps below it.
    std::string PathOfRow(int row) const;
    // The item's name and the folders below it, down to the one on view; empty at the root.
    std::vector<std::string> FolderNames() const;
    // Where the row was before it was deleted, and when: inside a folder, as its item's.
    std::string LocationOfRow(int row) const;
    std::string DeletedTextOfRow(int row) const;

    // Shows a folder row's entries and gives the row to select (-1: none). Nothing, changing
    // nothing, when it is no folder or cannot be listed as it was.
    std::optional<int> Enter(int row);
    // Back to the trash's rows as they were last read.
    void ShowRoot();
    // One folder up, giving the row to select: the folder just left. Nothing at the root.
    // A folder above that changed meanwhile leaves only the way back to the root.
    std::optional<int> Up();
    // The folder on view listed again, giving the row of the entry whose NameText is
    // selected (or the first). Nothing when it cannot be listed any more; the trash's rows
    // are shown then.
    std::optional<int> RelistFolder(const std::string& selected);

  private:
    struct FolderView {
        FolderPlace place;
        std::string originalPath;  // the item's; empty when unknown
        std::string deletedText;   // the item's
        std::vector<std::string> names;
    };

    std::optional<int> Show(FolderView view, const std::string& select);

    char separator_;
    FolderLister lister_;
    TrashContents contents_;
    DateTextFormat format_;
    std::vector<FolderEntry> entries_;
    std::optional<FolderView> folder_;
};

}  // namespace varnelo
