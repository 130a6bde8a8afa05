// Restavo: maintenance of Mirvo's database files.
#include "restavo/restavoapp.h"

int main(int argc, char** argv) { return RunRestavo(argc, argv); }
