#include "low/low.h"
#include <low/angled.h>
#include "../low/relative.h"
#include "high.h"
#include <QString>
#include "side/side.h"
#include /* sound */ "low/commented.h"
#include "low/parts/deep.h"
#include "parts/part.h"
