#include "core/progress.h"

namespace varnelo {

std::string WorkCaption(WorkKind kind) {
    switch (kind) {
        case WorkKind::ReadTrash:
            return "正在读取回收站…";
        case WorkKind::CountTotals:
            return "正在统计回收站…";
        case WorkKind::Analyse:
            return "正在分析…";
        case WorkKind::Clear:
            return "正在清除…";
    }
    return {};
}

std::string WorkCountText(std::size_t done, std::size_t total) {
    return std::to_string(done) + " / " + std::to_string(total) + " 项";
}

ProgressPacing::Turn ProgressPacing::Next(Clock::time_point now) {
    if (now - lastServed_ < kServeEvery) return Turn::Work;
    lastServed_ = now;
    if (shown_) return Turn::Serve;
    if (now - start_ < kShowAfter) return Turn::ServeQuiet;
    shown_ = true;
    return Turn::Show;
}

}  // namespace varnelo
