// Reaches high/high.h through a macro, so the include line names no path.
#define MIRVO_HEADER "high/high.h"
#include MIRVO_HEADER
