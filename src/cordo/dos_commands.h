// The DOS commands cordo does itself because Linux has nothing of the same name and behaviour:
// the pager more and the memory report mem.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cordo/batch_host.h"

namespace cordo {

// What more shows between screenfuls, as DOS printed it.
inline constexpr std::string_view kMorePrompt = "-- More --";

// more: shows what `feed` delivers, a screenful at a time with "-- More --" between; q ends it,
// Enter shows one more line, any other key the next screenful. Without a terminal, or once the
// keys have run out, everything is shown without stopping.
void pageOutput(BatchHost& host, const std::function<void(const ChunkSink&)>& feed);

// mem: memory and swap of the host in use and free, from PROC/meminfo; with `classify` also the
// largest processes of `uid` by resident size, from PROC/<pid>/status.
std::string memoryReport(const std::string& procDir, unsigned uid, const std::string& userName, bool classify);

}  // namespace cordo
