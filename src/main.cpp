#include "shell/driver.h"

int main(int ArgCount, char** Args) { RunProgram(ArgCount, Args); }
