#include "restavo/engine.h"
