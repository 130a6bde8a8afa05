#include "platform/sys/sys.h"
