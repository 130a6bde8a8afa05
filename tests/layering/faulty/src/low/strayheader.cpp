#include "stray/stray.h"
