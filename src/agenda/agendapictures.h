#pragma once
// The agenda window's pictures (toolbar keys and picture buttons), drawn for it as SVG and
// compiled in: "citas", "buscar", "cancelar", "salida", "document", "month", "petcard", "purge".
#include <QIcon>
#include <QString>

QIcon AgendaPicture(const QString& name);
