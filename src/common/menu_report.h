// How the menu program tells cordo where it ended: a line on the pipe cordo names, the folder it
// ended in. Includes nothing of the project.
#pragma once

namespace corridor {

inline constexpr const char* kReportVariable = "CORDO_REPORT_FD";

// Sent ahead of the line, as soon as the program knows it is ending: what is left (the files
// closed, the terminal given back) takes a fraction of a millisecond, and cordo, woken now rather
// than by the line, is ready for it when it comes. Never the first byte of a folder.
inline constexpr char kEndingSoon = '\f';

}  // namespace corridor
