#pragma once
// What a bound box needs of a rich-text box: its contents as RTF, the change flag the
// record views read, and the widget whose signals (textChanged, focus) they listen to.
#include <QString>

class QWidget;

class RtfBindable {
public:
    virtual ~RtfBindable() = default;
    // The whole contents as RTF.
    virtual QString boundRtf() const = 0;
    // Replaces the contents; clears the change flag.
    virtual void setBoundRtf(const QString& rtf) = 0;
    // True once the user (or code) changed the contents since the last setBoundRtf/clear.
    virtual bool boundChanged() const = 0;
    virtual void clearBoundChanged() = 0;
    // The widget behind it (a QTextEdit): connect to its textChanged() signal.
    virtual QWidget* bindingWidget() = 0;
};
