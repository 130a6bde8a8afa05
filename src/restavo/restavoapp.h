#pragma once
// Sets up the application (Spanish texts, program folder, box title) and runs Restavo: its
// window until it is closed or "&Salida" ends the program.
int RunRestavo(int argc, char** argv);
