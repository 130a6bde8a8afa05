// Mirvo: records of a small veterinary practice.
#include "app/startup.h"

int main(int argc, char** argv) { return RunMirvo(argc, argv); }
