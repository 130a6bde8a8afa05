#pragma once
// The Windows version tests shared by Mirvo and Restavo. They answer False here: there is no
// Windows version to compare, and the advice and permissions they select are those for other
// systems.
bool IsWinVista();
bool IsWin7();
