// The menu program's entry, shared by the corridor program and by cordo, which runs it in a child
// of its own for every turn of a login.
#pragma once

namespace corridor {

// The whole menu program, as its main; returns its exit status.
int runMenuProgram(int argc, char** argv);

}  // namespace corridor
