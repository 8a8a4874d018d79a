#include "core/list_commands.h"

#include "core/visible_text.h"

namespace varnelo {

std::string Quoted(std::string_view name) { return "“" + VisibleText(name) + "”"; }

std::string DeleteQuestion(std::string_view name) {
    return "确实要永久删除" + Quoted(name) + "吗？\n删除后无法恢复。";
}

CommandMessage DeleteMessage(KillResult result, std::string_view name) {
    switch (result) {
        case KillResult::Removed:
            break;
        case KillResult::AlreadyGone:
            return {Quoted(name) + "已不在回收站中，没有删除任何内容。", false};
        case KillResult::NotRemoved:
            return {"未能删除" + Quoted(name) +
                        "：它自列出以来已改变，或其中有无法删除的内容。"
                        "没有删除的内容仍在回收站中。",
                    true};
    }
    return {};
}

CommandMessage RestoreMessage(const RestoreOutcome& outcome, std::string_view name,
                              std::string_view originalPath) {
    const std::string failed = "无法还原" + Quoted(name) + "。\n" + outcome.message;
    switch (outcome.result) {
        case RestoreResult::Restored:
            break;
        case RestoreResult::RestoredRecordKept:
            return {outcome.message, false};
        case RestoreResult::UnknownOrigin:
        case RestoreResult::Changed:
            return {failed, true};
        case RestoreResult::UnusableOrigin:
        case RestoreResult::Occupied:
        case RestoreResult::CrossDevice:
        case RestoreResult::Failed:
            return {failed + "\n" + VisibleText(originalPath), true};
    }
    return {};
}

std::string FolderNotOpenedText(std::string_view name) {
    return "无法打开文件夹" + Quoted(name) + "：它已不在回收站中、自列出以来已改变，或无法读取。";
}

std::string NoProgramText(std::string_view name) {
    return "没有能打开" + Quoted(name) + "的程序。";
}

}  // namespace varnelo
