// cordo, the start command of Corridor.
#include "cordo/start_command.h"

int main(int argc, char** argv) { return cordo::runStartCommand(argc, argv); }
