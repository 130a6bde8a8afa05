#include "high/parts/part.h"
