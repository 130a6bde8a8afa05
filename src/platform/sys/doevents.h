#pragma once
// Lets pending window events run (VB's DoEvents), at the points where the program's long
// operations keep their windows alive. Counted, so tests can see how often it ran.
void DoEvents();
int DoEventsCount();
