// The prescription of the shown note ("Receta"): the pet, its next appointment, the owner's
// address and the note's treatment go to the drug window in prescription mode; a treatment
// that comes back changed is written into the note.
#include "records/frmhistoria.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/statushints.h"
#include "records/changedelsewhere_tell.h"
#include "recordstore/notestore.h"
#include "recordstore/petstore.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kNotNoted = QStringLiteral("No anotado");

QString textOf(const QVariant& value) { return dao::IsNull(value) ? QString() : value.toString(); }
} // namespace

void FrmHistoria::buildRecipeCommand()
{
    connect(cmdRecipe, &QPushButton::clicked, this, &FrmHistoria::cmdRecipe_Click);
    m_hints->add(QStringLiteral("cmdRecipe"), QStringLiteral("Permite imprimir el tratamiento en una receta."));
}

void FrmHistoria::cmdRecipe_Click()
{
    ProgramState& p = Prog();
    PointerGuard pointer;
    SetHourglass();
    trappedOnShownPet(QStringLiteral("frmHistoria/cmdRecipe_Click()."), [&] {
        p.RecipeChanged = false;
        // The shown pet as stored now: its name may have changed at another workstation.
        const dao::RecordsetPtr pet = petstore::ReadPet(p.MainDb, ShownPet.value_or(0));
        p.CurrentPetName = textOf(pet->Value(QStringLiteral("Mascotas")));
        const QVariant next = pet->Value(QStringLiteral("ProxCita"));
        p.RecipeNextAppointment = dao::IsNull(next) ? QString() : next.toString() + QStringLiteral(" hr");
        const QVariant address = pet->Value(QStringLiteral("Domicilio"));
        const QVariant phones = pet->Value(QStringLiteral("Tel"));
        p.RecipeOwnerAddress = textOf(address);
        if (!dao::IsNull(address) && !dao::IsNull(phones))
            p.RecipeOwnerAddress += QStringLiteral("\r\nTeléfono: ") + phones.toString();
        const QString treatment = bound::ToStoredText(txtTTO->toPlainText());
        p.RecipeTreatmentText = treatment == kNotNoted ? QString() : treatment;

        DisableAllExits();
        p.HistoriaState = 10;
        ShowFarmacosModal();
        QCoreApplication::processEvents();

        if (!p.RecipeChanged) return;
        txtTTO->setPlainText(bound::ToWidgetText(p.RecipeTreatmentText));
        // A note refused (grown past its size limit, a date or time that is none) is not
        // stored: the text stays in the boxes to be corrected and saved with "Actualizar".
        if (!NoteReadyToStore()) return;
        try {
            storeShownNote();
        } catch (const VbError& e) {
            // The note changed or was deleted at another workstation since it was shown: nothing
            // was written, the treatment stays in its box.
            if (!TellIfChangedElsewhere(e.number(), QStringLiteral("esta nota de consulta")) &&
                !tellHandBackNoteGone(e.number()))
                throw;
        }
        txtTTO->setFocus();
    });
    // The notes view's keys come back whatever happened above (the pets view's, when the pet
    // was gone).
    SetButtons(m_frontGroup == 1 ? 1 : 2);
}

bool FrmHistoria::tellHandBackNoteGone(int number)
{
    if (number != jet::RecordDeleted) return false;
    if (!ShownPet || !notestore::PetExists(Prog().MainDb, *ShownPet)) {
        // The pet went with its notes: the typed treatment belongs to no note, and the pets
        // view is shown (by the caller's trap).
        IgnoringErrors([&] { datHist->UpdateControls(); });
        return false;
    }
    Prog().MessageText = NoteDeletedElsewhereText() + QStringLiteral("\r\n") +
                         QStringLiteral("La receta no se guardó en ninguna nota; sigue en el tratamiento en pantalla.");
    MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, QStringLiteral("Mirvo"));
    return true;
}
