#include "restavo/repairbyimport.h"

#include "platform/ui/boxes.h"
#include "restavo/toolsstate.h"

namespace restavo {

// Not built yet: the user is told so, and no file is touched.
void RepairByImport(FrmTools&)
{
    Tools().MessageText = QStringLiteral("La reparación por importación aún no está disponible.");
    MsgBox(Tools().MessageText, vb::Information | vb::OKOnly, QStringLiteral("Herramientas de Mirvo"));
}

} // namespace restavo
