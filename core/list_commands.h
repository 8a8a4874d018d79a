#pragma once

#include <string>
#include <string_view>

#include "core/clear_session.h"
#include "core/file_id.h"

namespace varnelo {

// The list's own commands on a trash item, as every front end offers them: their texts
// and what they tell the user.

inline constexpr std::string_view kRestoreCommand = "还原(&E)";
inline constexpr std::string_view kRestoreCommandTip = "把项目移回它被删除前所在的位置";
inline constexpr std::string_view kDeleteCommand = "删除(&D)";
inline constexpr std::string_view kDeleteCommandTip = "永久删除项目，删除后无法恢复";
inline constexpr std::string_view kPropertiesCommand = "属性(&R)";
inline constexpr std::string_view kPropertiesCommandTip =
    "显示项目的名称、原位置、删除日期、大小和类型";
inline constexpr std::string_view kYesButton = "是(&Y)";
inline constexpr std::string_view kNoButton = "否(&N)";

// What the list showed of the item to be put back.
struct RestoreTarget {
    std::string storePath;     // the entry's full path, exact bytes
    EntryStamp listed;         // that entry when the list was read
    std::string originalPath;  // absolute, as the item's record gives it
};

enum class RestoreResult {
    Restored,
    RestoredRecordKept,  // the item is back, but its record could not be removed
    Occupied,            // something, a link included, stands at the original location
    CrossDevice,         // the original location is on another file system
    UnknownOrigin,       // no usable original location
    Changed,             // the entry or its record is no longer what the list showed
    Failed,
};

struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    std::string message;  // for the user; empty when restored
};

// A message for the user, or none.
struct CommandMessage {
    std::string text;      // empty: nothing to say
    bool warning = false;  // a failure, rather than information
};

std::string Quoted(std::string_view name);  // “name”

// The question asked before an item is removed for good.
std::string DeleteQuestion(std::string_view name);
CommandMessage DeleteMessage(KillResult result, std::string_view name);
CommandMessage RestoreMessage(const RestoreOutcome& outcome, std::string_view name,
                              std::string_view originalPath);
std::string FolderNotOpenedText(std::string_view name);
std::string NoProgramText(std::string_view name);

}  // namespace varnelo
