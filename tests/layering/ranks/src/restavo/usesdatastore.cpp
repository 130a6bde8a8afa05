#include "datastore/datastore.h"
