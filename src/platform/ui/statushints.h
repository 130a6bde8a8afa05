#pragma once
// Status-bar hints: moving the mouse over a control writes its fixed hint into the simple
// text of its window's status bar. Each window gives one table of hints, keyed by the
// controls' object names; a key ending in "*" covers every control whose name starts with
// the rest (the members of a control array). An empty hint clears the status bar (frames
// and backgrounds). A hint may also be computed when the mouse arrives.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

class QStatusBar;
class QWidget;

class StatusHints : public QObject {
    Q_OBJECT
public:
    using HintFunction = std::function<QString()>;

    // Installs the hints of `window` on its controls, writing into `bar`.
    StatusHints(QWidget* window, QStatusBar* bar);

    // Adds rows to the table and installs them on the controls that exist now.
    void add(std::initializer_list<std::pair<const char*, const char*>> rows);
    void add(const QString& name, const QString& hint);
    void add(const QString& name, HintFunction hint);
    // A hint that a click on the control shows, where the mouse over it shows none (frames
    // that hold other controls).
    void addOnClick(const QString& name, const QString& hint);

    // The table's fixed hints (computed ones left out), each with its key, in the order they
    // were first added; the program's help page is made of them.
    QList<std::pair<QString, QString>> fixedHints() const;

    // The hint that the mouse over `control` shows (null when it has none).
    QString hintFor(const QObject* control) const;
    // Writes a text into the status bar's simple text.
    void show(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const HintFunction* find(const QString& objectName) const;
    void install(const QString& key);

    QWidget* m_window;
    QPointer<QStatusBar> m_bar;
    QHash<QString, HintFunction> m_hints;
    QHash<QString, QString> m_fixed;
    QStringList m_order;
    QSet<QString> m_onClick;
};
