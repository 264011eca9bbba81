// cordo for the tests of its cycle: it starts the corridor program found beside it, where a test
// puts a stand-in menu. Never installed.
#include "cordo/start_command.h"

int main(int argc, char** argv) { return cordo::runStartCommand(argc, argv, cordo::MenuProgram{}); }
