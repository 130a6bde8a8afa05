%:include "high/high.h"
