#include /* the window's own */ "high/high.h"
