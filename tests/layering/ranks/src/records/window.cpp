#include "records/window.h"
#include "datastore/datastore.h"
