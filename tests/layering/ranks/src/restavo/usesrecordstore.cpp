#include "recordstore/recordstore.h"
