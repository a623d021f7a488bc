// The extended-precision check of the viewer build that runs under valgrind's memcheck. Valgrind
// computes x87 reals with 53-bit significands, so the real check would refuse to start; this run
// is about memory, and the picture's last bits do not matter to it.
#include "platform/coprocessor.h"

bool HasExtendedReals() { return true; }
