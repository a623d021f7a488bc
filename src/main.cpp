#include "shell/driver.h"

int main(int ArgCount, char** Args) { return RunProgram(ArgCount, Args); }
