/*
 * Pulls in the records window header above a main returning 0.
 */
#include "records/window.h"
int main() { return 0; }
