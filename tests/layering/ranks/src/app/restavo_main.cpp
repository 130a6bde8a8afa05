/*
 * Pulls in the engine and datastore headers above a main returning 0.
 */
#include "restavo/engine.h"
#include "datastore/datastore.h"
int main() { return 0; }
