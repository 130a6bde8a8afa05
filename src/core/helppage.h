#pragma once
// The program's help page (Mirvo.html, made at build time beside the program): one section
// per window, telling what each of its keys and boxes does in the words of the hint that the
// status bar shows for it, and which function keys its menus answer.
#include <QList>
#include <QString>

class QWidget;

// The name of the help page the build writes beside the program.
QString HelpPageFileName();
// The page, in Spanish, for the windows given (each made, not necessarily shown), in order.
QString HelpPage(const QList<QWidget*>& windows);
