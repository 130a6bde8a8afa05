#pragma once
// Sets up the application (Spanish texts, program folder, box title) and runs Mirvo.
int RunMirvo(int argc, char** argv);
