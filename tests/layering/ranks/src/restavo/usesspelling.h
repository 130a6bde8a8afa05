#include "spelling/spelling.h"
