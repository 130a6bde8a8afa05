/*
 * Builds the help page as one HTML string from live widgets. For each window it turns the status
 * bar hints into table rows, adds a row for each menu action that has both a shortcut and a text,
 * and wraps them in a section headed by the window title. HelpPage collects those sections
 * together with a list of links to them. A window that yields no rows appears in neither. Nothing
 * is stored between calls and nothing is written to disk here.
 */
#include "core/helppage.h"

#include "platform/ui/statushints.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QWidget>

namespace {
QString plain(QString text)
{
    // Drops an ampersand unless another one follows it, so "&Guardar" becomes "Guardar" and "A &&
    // B" becomes "A & B".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.simplified();
}

// What the user reads on the control of a hint's key: a key's caption, a frame's title, a
// short label; "" for a box or a picture.
QString captionOf(const QWidget* window, const QString& key)
{
    // A key ending in "*" stands for every object name that begins with the rest: "txt*" matches
    // "txtA" and "txtB". Without the star the name must match exactly.
    const bool prefix = key.endsWith(QLatin1Char('*'));
    const QString stem = prefix ? key.chopped(1) : key;
    const auto widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        const QString name = widget->objectName();
        // A matching widget that offers no readable text does not end the search; the next match
        // is tried, so a group takes its caption from the first member that has one.
        if (prefix ? !name.startsWith(stem) : name != stem) continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
            return plain(button->text());
        if (const auto* frame = qobject_cast<const QGroupBox*>(widget); frame && !frame->title().isEmpty())
            return plain(frame->title());
        // Labels above 40 characters or with rich text are content rather than captions; such a
        // label can still answer with its tooltip or accessible name below.
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && !label->text().isEmpty() && label->text().size() <= 40 && !Qt::mightBeRichText(label->text()))
            return plain(label->text());
        if (!widget->toolTip().isEmpty()) return plain(widget->toolTip());
        if (!widget->accessibleName().isEmpty()) return plain(widget->accessibleName());
    }
    return QString();
}

bool isAboutHelp(const QString& hint) { return hint.contains(QStringLiteral("F1")); }

QString row(const QString& what, const QString& does)
{
    // Both values go into one arg() call, so a "%2" inside a caption is not mistaken for a
    // placeholder.
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(what.toHtmlEscaped(), does.toHtmlEscaped());
}

QString section(const QWidget* window)
{
    QString rows;
    QSet<QString> told;
    for (const StatusHints* hints : window->findChildren<StatusHints*>()) {
        for (const auto& [key, text] : hints->fixedHints()) {
            const QString hint = text.simplified();
            if (hint.isEmpty() || isAboutHelp(hint) || key == window->objectName()) continue;
            const QString caption = captionOf(window, key);
            // Controls with the same caption and hint get one row. The set lives for one window,
            // so another window may repeat the pair.
            if (told.contains(caption + hint)) continue;
            told.insert(caption + hint);
            rows += row(caption, hint);
        }
    }
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || action->text().isEmpty()) continue;
        rows += row(action->shortcut().toString(QKeySequence::NativeText), plain(action->text()));
    }
    // The empty answer tells HelpPage to leave the window out.
    if (rows.isEmpty()) return QString();
    // The id is the window's object name, escaped just as in the link HelpPage writes; the two
    // must stay equal, and names must differ between windows, for the links to land.
    return QStringLiteral("<h2 id=\"%1\">%2</h2>\n<table>\n%3</table>\n")
        .arg(window->objectName().toHtmlEscaped(), plain(window->windowTitle()).toHtmlEscaped(), rows);
}
} // namespace

QString HelpPageFileName() { return QStringLiteral("Mirvo.html"); }

QString HelpPage(const QList<QWidget*>& windows)
{
    QString contents;
    QString sections;
    for (const QWidget* window : windows) {
        const QString part = section(window);
        if (part.isEmpty()) continue;
        contents += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n")
                        .arg(window->objectName().toHtmlEscaped(), plain(window->windowTitle()).toHtmlEscaped());
        sections += part;
    }
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>Ayuda de Mirvo</title>\n<style>\n"
                          "body { font-family: sans-serif; max-width: 60em; margin: 1em auto; }\n"
                          "th { text-align: left; vertical-align: top; padding-right: 1em; white-space: nowrap; }\n"
                          "td { padding-bottom: 0.3em; }\n</style>\n</head>\n<body>\n"
                          "<h1>Ayuda de Mirvo</h1>\n"
                          "<p>Cada ventana del programa tiene aquí su sección: qué hace cada tecla, cuadro o "
                          "marco, con las mismas palabras que muestra la barra de estado al pasar el ratón "
                          "sobre él, y las teclas de función de sus menús.</p>\n<ul>\n") +
           contents + QStringLiteral("</ul>\n") + sections + QStringLiteral("</body>\n</html>\n");
}
