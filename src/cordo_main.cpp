// cordo, the start command of Corridor, with the menu program linked in: every turn of the login
// forks it from the state cordo had before any menu ran, with the libraries mapped once.
#include "cordo/start_command.h"
#include "menu_program.h"

int main(int argc, char** argv) { return cordo::runStartCommand(argc, argv, {corridor::runMenuProgram, corridor::prepareMenuProgram}); }
