#include "../../src/high/high.h"
