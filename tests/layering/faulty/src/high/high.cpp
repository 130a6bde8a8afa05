#include "low/lowapi.h"
#include <low/lowapi.h>
#include "../low/lowapi.h"
#include "high.h"
#include <cstddef>
#include /* sound */ "low/lowapi.h"
#include "parts/part.h"
