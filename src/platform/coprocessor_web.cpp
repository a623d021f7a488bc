#include "platform/coprocessor.h"

bool HasExtendedReals() { return true; }
