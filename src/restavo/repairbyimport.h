#pragma once
// "Reparar por importación": rebuilds the clinical database by importing its pets, notes and
// agenda into a new file, keeping the old one beside it. The tools window calls it from
// cmdImportingRepair and lends it its progress bar (FrmTools::progressBar).
namespace restavo {
class FrmTools;
void RepairByImport(FrmTools& window);
} // namespace restavo
