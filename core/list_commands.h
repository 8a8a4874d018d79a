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
    UnknownOrigin,       // the record gives no original location
    UnusableOrigin,      // the recorded location is no clean absolute path ("..", relative)
    Changed,             // the entry or its record is no longer what the list showed
    Failed,
};

// Why a restore did not happen, for RestoreOutcome::message. The texts that end in "：" are
// followed by the system's own words for the reason.
inline constexpr std::string_view kRestoreNotInTrashText = "该项目不在回收站的文件夹中。";
inline constexpr std::string_view kRestoreUnknownOriginText = "回收站没有记录该项目的原位置。";
inline constexpr std::string_view kRestoreUnusableOriginText =
    "回收站记录的原位置无法使用：它不是完整的路径，或含有“.”“..”这样的部分。";
inline constexpr std::string_view kRestoreChangedText = "该项目自列出以来已改变或已不在回收站中。";
inline constexpr std::string_view kRestoreOccupiedText = "原位置已有同名的文件或文件夹。";
inline constexpr std::string_view kRestoreCrossDeviceText =
    "原位置在另一个文件系统上，无法直接移回（本程序不复制后删除）。";
inline constexpr std::string_view kRestoreParentNotAFolderText =
    "原位置的上级路径中有一项不是文件夹。";
inline constexpr std::string_view kRestoreTrashNotOpenedText = "无法打开回收站：";
inline constexpr std::string_view kRestoreOriginNotLookedAtText = "无法查看原位置：";
inline constexpr std::string_view kRestoreFoldersNotMadeText = "无法重新创建原来的文件夹：";
inline constexpr std::string_view kRestoreNotMovedText = "无法移回原位置：";
inline constexpr std::string_view kRestoreRecordKeptText =
    "项目已还原，但无法删除它在回收站中的记录：";

struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    std::string message;  // for the user; empty when restored
};

// A message for the user, or none.
struct CommandMessage {
    std::string text;      // empty: nothing to say
    bool warning = false;  // a failure, rather than information
};

std::string Quoted(std::string_view name);  // “name”, made visible (VisibleText)

// The question asked before an item is removed for good.
std::string DeleteQuestion(std::string_view name);
CommandMessage DeleteMessage(KillResult result, std::string_view name);
CommandMessage RestoreMessage(const RestoreOutcome& outcome, std::string_view name,
                              std::string_view originalPath);
std::string FolderNotOpenedText(std::string_view name);
std::string NoProgramText(std::string_view name);

}  // namespace varnelo
