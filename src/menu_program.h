// The menu program's entry, shared by the corridor program and by cordo, which runs it in a child
// of its own for every turn of a login.
#pragma once

namespace corridor {

// The whole menu program, as its main; returns its exit status.
int runMenuProgram(int argc, char** argv);

// In a process that will run the menu program later, while another program has the terminal:
// curses set up for it without touching the terminal, so that the run takes it over at once.
// Where it cannot be, the run sets it up itself as always.
void prepareMenuProgram();

}  // namespace corridor
