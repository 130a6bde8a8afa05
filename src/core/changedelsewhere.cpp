#include "core/changedelsewhere.h"

#include "core/globals.h"
#include "platform/ui/boxes.h"

QString ChangedElsewhereText(const QString& what, const QString& kept)
{
    return QStringLiteral("Otra estación de trabajo cambió ") + what + QStringLiteral(" mientras tanto.\r\n") + kept;
}

QString NothingWrittenText()
{
    return QStringLiteral("No se guardó nada: se conserva lo que guardó la otra estación, y lo que usted "
                          "escribió sigue en pantalla.");
}

QString KeptElsewhereText(const QString& reload)
{
    return NothingWrittenText() + QStringLiteral("\r\n«") + reload + QStringLiteral("» muestra lo guardado.");
}

void TellChangedElsewhere(const QString& what, const QString& kept)
{
    Prog().MessageText = ChangedElsewhereText(what, kept);
    MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, QStringLiteral("Mirvo"));
}
