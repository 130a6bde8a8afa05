#pragma once
// The mouse pointer as the program's procedures use it: one call shows the hourglass, another
// puts the normal pointer back. At most one override cursor of ours is on Qt's stack at any
// time, so repeated calls never unbalance it.
//
//     PointerGuard guard;      // remembers the pointer as it is now
//     SetHourglass();
//     ... work that may throw or return early ...
// When the scope ends, however it ends, the guard puts back the pointer it found.

void SetHourglass();
void SetDefaultPointer();
bool HourglassShown();

class PointerGuard {
public:
    PointerGuard();
    ~PointerGuard();
    PointerGuard(const PointerGuard&) = delete;
    PointerGuard& operator=(const PointerGuard&) = delete;

private:
    bool m_wasBusy;
};
