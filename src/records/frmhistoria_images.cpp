// The images panel of the notes view: the shown note's pictures one at a time with their
// descriptions; inserting a picture from a file or the clipboard, saving it as a new image,
// describing, deleting, exporting, the whole-screen view, and the way back to the notes.
//
// A stored note's list is changed inside one write transaction that reads it again first, so
// two workstations working on one note never take each other's numbers. A note being added
// keeps its list in its pending row and its files under a prefix of its own until it is
// stored (saveNewHist moves them under its key; cancelling it deletes them).
#include "records/frmhistoria.h"
#include "records/changedelsewhere_tell.h"
#include "records/viewers.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/options.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/picturebox.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/statushints.h"
#include "reports/noteimages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
const QString kDefaultDescription = QStringLiteral("Descripción");
const QColor kFocusColour(255, 255, 192);

// The panel's own failure message: what was being done, then the error's number and text.
void showFailure(const QString& what, std::exception_ptr error)
{
    const VbError e = CaughtError(error);
    ProgramState& p = Prog();
    p.MessageText = what + kCrLf + ErrorNumberLine(e.number(), e.description());
    MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
}

// An OK/Cancel question that can lose work: critical icon, Cancel the default.
bool askOkCancel(const QString& text)
{
    ProgramState& p = Prog();
    p.MessageText = text;
    p.LastAnswer = MsgBox(p.MessageText, vb::OKCancel | vb::Critical | vb::DefaultButton2, kTitle);
    return p.LastAnswer == vb::OK;
}

// The name of an inserted file as its description: without its extension.
QString descriptionFromFileName(const QString& fileName)
{
    if (fileName.isEmpty()) return kDefaultDescription;
    const QFileInfo info(fileName);
    return info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
}

// A save whose conversion failed: its message was shown, nothing is stored.
struct ConversionRefused {};

// The image chosen is no longer stored as the panel shows it: nothing is changed.
struct ShownImageChanged {};

} // namespace

// The description box's colours and key rule, and the double click on the picture.
class FrmHistoria::ImagePanelRules : public QObject {
public:
    explicit ImagePanelRules(FrmHistoria* window) : QObject(window), w(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == w->picImg) {
            if (event->type() == QEvent::MouseButtonDblClick) {
                w->cmdCopyClpb_Click();
                return true;
            }
            return false;
        }
        QLineEdit* box = w->txtIMGDescrip;
        switch (event->type()) {
        case QEvent::FocusIn: {
            QPalette pal = box->palette();
            pal.setColor(QPalette::Base, kFocusColour);
            box->setPalette(pal);
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            break;
        }
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            box->setPalette(QApplication::palette(box));
            if (box->text() != box->text().trimmed()) box->setText(box->text().trimmed());
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Before the character takes effect: a description under way for the selected
            // image, unless a new picture waits (its description goes with it). Tab and the
            // access keys type nothing.
            const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                                !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
            if (typing && !box->text().trimmed().isEmpty() && !w->cmdSaveIMG->isEnabled() &&
                w->cboDescrImg->ListIndex() >= 0)
                w->cmdEditIMG->setEnabled(true);
            break;
        }
        default: break;
        }
        return false;
    }

private:
    FrmHistoria* w;
};

// ---- Set-up ----

void FrmHistoria::buildImageCommands()
{
    for (QToolButton* camera : imgImagenes)
        connect(camera, &QToolButton::clicked, this, [this] {
            Trapped(QStringLiteral("frmHistoria/imgImagenes_Click"), [this] { imgImagenes_Click(); });
        });
    connect(cboDescrImg, &SimpleCombo::Click, this, &FrmHistoria::cboDescrImg_Click);
    connect(cmdInsertFile, &QPushButton::clicked, this, &FrmHistoria::cmdInsertFile_Click);
    connect(cmdCopyClpb, &QPushButton::clicked, this, &FrmHistoria::cmdCopyClpb_Click);
    connect(cmdSaveIMG, &QPushButton::clicked, this, &FrmHistoria::cmdSaveIMG_Click);
    connect(cmdEditIMG, &QPushButton::clicked, this, &FrmHistoria::cmdEditIMG_Click);
    connect(cmdDeleteIMG, &QPushButton::clicked, this, &FrmHistoria::cmdDeleteIMG_Click);
    connect(cmdFullScr, &QPushButton::clicked, this, &FrmHistoria::cmdFullScr_Click);
    connect(cmdExitIMG, &QPushButton::clicked, this, &FrmHistoria::cmdExitIMG_Click);
    connect(mnuToolsExportFile, &QAction::triggered, this, &FrmHistoria::ExportIMGToFile);
    connect(mnuToolsExportClipBoard, &QAction::triggered, this, &FrmHistoria::mnuToolsExportClipBoard_Click);

    auto* rules = new ImagePanelRules(this);
    txtIMGDescrip->installEventFilter(rules);
    picImg->installEventFilter(rules);

    m_hints->add({
        {"cmdCopyClpb", "Permite tomar la imagen del portapapeles para almacenarla. Primero debe copiarla en su "
                        "programa de edición de imágenes."},
        {"cmdDeleteIMG", "Elimina la imagen que se está mostrando."},
        {"cmdEditIMG", "Para actualizar la información cuando se modifica la descripción de la imagen."},
        {"cmdExitIMG", "Vuelve a el historial clínico."},
        {"cmdFullScr", "Muestra la imagen a pantalla completa."},
        {"cmdInsertFile", "Permite seleccionar una imagen desde un archivo para almacenarla."},
        {"cmdSaveIMG", "Almacena la imagen que se está mostrando."},
        {"fraImagenes", "Presione la tecla F1 si necesita ayuda"},
        {"fraInsert", "Presione la tecla F1 si necesita ayuda"},
        {"picImg", "Aquí se muestran las imágenes. Efectúe un doble clic para tomar la imagen que se encuentre en el "
                   "portapapeles."},
        {"txtIMGDescrip", "Anote comentarios para describir esta imagen."},
    });
}

// ---- Where the list is kept ----

QString FrmHistoria::imagePrefix()
{
    if (!m_imagesPanel->note().added) return QString::number(m_imagesPanel->note().key);
    if (m_newNoteImagePrefix.isEmpty()) m_newNoteImagePrefix = NewNoteImagePrefix(ImagesFolder);
    return m_newNoteImagePrefix;
}

NoteImageList FrmHistoria::shownNoteImages()
{
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!rs || (!AddingNote && !rs->HasCurrent())) return {};
    if (AddingNote) return ReadImageList(rs->Value(QStringLiteral("Imagenes")));
    return StoredImageList(Prog().MainDb, ImagesFolder, long(rs->Value(QStringLiteral("IDHistoria")).toLongLong()));
}

void FrmHistoria::bindImagesPanel()
{
    ImagesPanel::BoundNote note;
    note.added = AddingNote;
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!AddingNote && rs && rs->HasCurrent()) {
        note.key = long(rs->Value(QStringLiteral("IDHistoria")).toLongLong());
        note.pet = long(rs->Value(QStringLiteral("IDPac")).toLongLong());
    }
    m_imagesPanel->bind(note);
}

dao::RecordsetPtr FrmHistoria::panelNewNoteRow() const
{
    // The new note the panel was opened on, while it is still being added.
    const dao::RecordsetPtr rs = datHist->Recordset();
    if (!AddingNote || !rs || rs->EditMode() != dao::dbEditAdd) dao::RaiseJetError(jet::NoCurrentRecord);
    return rs;
}

NoteImageList FrmHistoria::panelNoteImages()
{
    const ImagesPanel::BoundNote& note = m_imagesPanel->note();
    if (note.added) return ReadImageList(panelNewNoteRow()->Value(QStringLiteral("Imagenes")));
    if (note.key <= 0) return {};
    return StoredImageList(Prog().MainDb, ImagesFolder, note.key);
}

NoteImageList FrmHistoria::changeNoteImages(ImageFileChanges& files, const std::function<void(NoteImageList&)>& change)
{
    NoteImageList images;
    const ImagesPanel::BoundNote& note = m_imagesPanel->note();
    if (note.added) {
        // The pending row holds the list; its files are the new note's own until it is stored.
        const dao::RecordsetPtr rs = panelNewNoteRow();
        images = ReadImageList(rs->Value(QStringLiteral("Imagenes")));
        change(images);
        rs->SetValue(QStringLiteral("Imagenes"), WriteImageList(images));
    } else {
        if (note.key <= 0) dao::RaiseJetError(jet::NoCurrentRecord);
        // The note by its number and its pet: another note that took its number is not written.
        images = ChangeStoredImageList(Prog().MainDb, note.key, note.pet, files, change);
    }
    files.keep();
    return images;
}

bool FrmHistoria::imagesFolderReady(bool make)
{
    if (QFileInfo(ImagesFolder).isDir() || (make && QDir().mkpath(ImagesFolder))) return true;
    Prog().MessageText = (make ? QStringLiteral("No existe la carpeta de imágenes y no fue posible crearla:")
                               : QStringLiteral("No existe la carpeta de imágenes:")) +
                         kCrLf + QDir::toNativeSeparators(QDir::cleanPath(ImagesFolder));
    MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
    return false;
}

// Names of the list that would reach outside the images folder are used for nothing; each is
// told of once while the window is open.
void FrmHistoria::reportNamesOutsideFolder(const NoteImageList& images)
{
    QStringList fresh;
    for (const QString& name : NamesOutsideFolder(images))
        if (!m_reportedOutsideNames.contains(name)) fresh << name;
    if (fresh.isEmpty()) return;
    m_reportedOutsideNames += fresh;
    Prog().MessageText = QStringLiteral("La lista de imágenes de la nota nombra archivos fuera de la carpeta de "
                                        "imágenes; no se mostrarán, moverán ni borrarán:") +
                         kCrLf + fresh.join(kCrLf);
    MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, kTitle);
}

void FrmHistoria::deleteNewNoteImages()
{
    IgnoringErrors([&] {
        const dao::RecordsetPtr rs = datHist->Recordset();
        if (rs && rs->EditMode() == dao::dbEditAdd)
            DeleteImageFiles(ReadImageList(rs->Value(QStringLiteral("Imagenes"))), ImagesFolder);
    });
    ReleaseNewNoteImagePrefix(m_newNoteImagePrefix);
    m_newNoteImagePrefix.clear();
}

// ---- Opening and the lists ----

void FrmHistoria::imgImagenes_Click()
{
    if (!AddingNote && !SettlePending()) return;
    bindImagesPanel();
    m_imagesPanel->open();
    picImg->raise();
    // A picture left waiting by an earlier opening is not asked about again.
    cmdSaveIMG->setEnabled(false);
    FillComboimagenes();
    cmdDeleteIMG->setEnabled(false);
    cmdSaveIMG->setEnabled(false);
    cmdExitIMG->setEnabled(true);
    TimerConsulta->start();
    txtIMGDescrip->setFocus();
}

void FrmHistoria::FillComboimagenes()
{
    Trapped(QStringLiteral("frmHistoria/FillComboimagenes()"), [&] {
        cboDescrImg->Clear();
        cboFNameImg->Clear();
        mnuToolsExport->setEnabled(false);
        picImg->clear();
        Picture2->clearPicture();
        ListedImageStamps.clear();
        const NoteImageList images = panelNoteImages();
        if (images.isEmpty()) {
            cboDescrImg->setText(NoImagesText());
            cboFNameImg->setText(NoImagesText());
            txtIMGDescrip->clear();
            return;
        }
        showImageList(images);
        reportNamesOutsideFolder(images);
        mnuToolsExport->setEnabled(true);
        cboDescrImg->setListIndex(0);
    });
}

void FrmHistoria::showImageList(const NoteImageList& images)
{
    cboDescrImg->Clear();
    cboFNameImg->Clear();
    ListedImageStamps.clear();
    for (const NoteImage& image : images) {
        cboFNameImg->AddItem(image.file);
        cboDescrImg->AddItem(image.description);
        ListedImageStamps.append(ShownImageNow(image, ImagesFolder).stamp);
    }
}

int FrmHistoria::ImgCount()
{
    NoteImageList images;
    for (int i = 0; i < cboFNameImg->ListCount(); ++i)
        images.append({cboFNameImg->List(i), cboDescrImg->List(i)});
    return NextImageNumber(images);
}

// ---- Showing an image ----

void FrmHistoria::cboDescrImg_Click()
{
    Trapped(QStringLiteral("frmHistoria/cboDescrImg"), [&] {
        const int chosen = cboDescrImg->ListIndex();
        if (chosen < 0) return;
        // A picture waiting for "Guardar" is settled before another image takes its place.
        if (cmdSaveIMG->isEnabled() && !EditingImage) {
            if (askOkCancel(QStringLiteral("Tiene una imagen pendiente de guardar.") + kCrLf +
                            QStringLiteral("¿Desea guardarla?"))) {
                const QString file = cboFNameImg->List(chosen);
                cmdSaveIMG_Click();
                if (cmdSaveIMG->isEnabled()) return; // not saved: it stays shown and pending
                // Show what the user chose (by its file: the list was read again).
                for (int i = 0; i < cboFNameImg->ListCount(); ++i)
                    if (cboFNameImg->List(i) == file) cboDescrImg->setListIndex(i);
                return;
            }
            cmdSaveIMG->setEnabled(false);
        }
        cboFNameImg->setListIndex(chosen);
        const QString file = cboFNameImg->List(chosen);
        if (!EditingImage && IsPlainImageName(file)) {
            showImageFile(ImagesFolder + file);
        } else if (!EditingImage) {
            picImg->clear();
            Picture2->clearPicture();
        }
        txtIMGDescrip->setText(cboDescrImg->List(chosen));
        cmdDeleteIMG->setEnabled(true);
        cmdEditIMG->setEnabled(false);
    });
}

void FrmHistoria::showImageFile(const QString& path)
{
    picImg->clear();
    if (!IMGFileExist(path)) {
        Picture2->clearPicture();
        return;
    }
    const QString onDisk = FindOnDisk(path);
    // The picture just saved as this file is still in memory: it is not read back.
    if (Picture2->holdsPicture() && Picture2->pictureFile() == onDisk) {
        StretchPicture(Picture2, picImg);
        return;
    }
    Picture2->clearPicture();
    const QImage shown = ReadPictureForBox(onDisk, picImg->size());
    if (shown.isNull()) return;
    Picture2->setPictureFile(onDisk);
    StretchPicture(shown, picImg);
}

// ---- Inserting a picture ----

bool FrmHistoria::chooseImageFile(const QString& title, const QString& fileName, const QString& filter,
                                  int action, const QString& defaultExt)
{
    ProgramState& p = Prog();
    FileDialogParamsBlock& params = p.FileDialogParams;
    params.FileDialogTitle = title;
    params.FileDialogFileName = fileName;
    params.FileDialogFilter = filter;
    params.FileDialogFilterIndex = 2;
    params.FileDialogAction = action;
    params.FileDialogDefaultExt = defaultExt;
    GetWorkDirs();
    FileSelecter(p.IMGWorkDir);
    // Remembered also after a cancel: the folder of the last dialog completed.
    p.IMGWorkDir = params.FileDialogDir;
    WriteWorkDirs();
    return !p.CancelFlag && !p.FilePath.isEmpty();
}

void FrmHistoria::cmdInsertFile_Click()
{
    try {
        const ProgramState& p = Prog();
        if (!chooseImageFile(QStringLiteral("¿En dónde están las imágenes?"), QString(), PictureFileFilter(), 1,
                             p.FileDialogParams.FileDialogDefaultExt))
            return;
        const QImage shown = ReadPictureForBox(p.FilePath, picImg->size());
        if (shown.isNull()) RaiseVbError(481, QStringLiteral("Imagen no válida"));
        Picture2->setPictureFile(p.FilePath);
        StretchPicture(shown, picImg);
        cmdSaveIMG->setEnabled(true);
        cmdExitIMG->setEnabled(true);
        cmdDeleteIMG->setEnabled(false);
        txtIMGDescrip->setText(descriptionFromFileName(p.FileDialogParams.FileDialogFileName));
        cmdEditIMG->setEnabled(false);
    } catch (...) {
        SetDefaultPointer();
        showFailure(QStringLiteral("Existe un error al insertar la imagen desde archivo, "), std::current_exception());
    }
}

void FrmHistoria::cmdCopyClpb_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdCopyClpb_Click"), [&] {
        if (!Clipboard::HasImage()) {
            Prog().MessageText = QStringLiteral("El portapapeles no parece tener una imagen con los formatos "
                                                "permitidos, ") +
                                 kCrLf + QStringLiteral("revisa que solo copies una imagen.");
            MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
            return;
        }
        // Held without transparency, as it will be stored.
        Picture2->setPicture(OpaquePicture(Clipboard::GetImage()));
        StretchPicture(Picture2, picImg);
        txtIMGDescrip->setText(kDefaultDescription);
        cmdSaveIMG->setEnabled(true);
        cmdEditIMG->setEnabled(false);
        cmdExitIMG->setEnabled(true);
        cmdDeleteIMG->setEnabled(false);
        cboDescrImg->setText(QString());
    });
}

// ---- Saving, describing, deleting ----

void FrmHistoria::cmdSaveIMG_Click()
{
    PointerGuard pointer;
    SetHourglass();
    NoteImage added;
    try {
        // The picture needs its folder: made again when it went missing.
        if (!imagesFolderReady(true)) return;
        const QString prefix = imagePrefix();
        const QString typed = txtIMGDescrip->text();
        ImageFileChanges files(ImagesFolder, prefix);
        const NoteImageList images = changeNoteImages(files, [&](NoteImageList& list) {
            const int number = NextImageNumber(list);
            added = {NoteImageFileName(prefix, number), DescriptionToStore(typed, number)};
            if (!ConvBMP2JPG(files.add(added.file), 80)) throw ConversionRefused{};
            Picture2->pictureWrittenTo(ImagesFolder + added.file);
            list.append(added);
        });
        txtIMGDescrip->setText(added.description);
        cmdSaveIMG->setEnabled(false);
        cmdExitIMG->setEnabled(true);
        showImageList(images);
        mnuToolsExport->setEnabled(true);
        cboDescrImg->setListIndex(cboDescrImg->ListCount() - 1);
        cmdEditIMG->setEnabled(false);
    } catch (const ConversionRefused&) {
        // Nothing stored: the picture stays waiting for "Guardar".
    } catch (...) {
        SetDefaultPointer();
        if (CaughtError(std::current_exception()).number() == jet::RecordDeleted) {
            // The note listed is gone (perhaps another note took its number): the picture stays
            // waiting, and nothing is written into another note.
            Prog().MessageText = NoteDeletedElsewhereText() + kCrLf + QStringLiteral("La imagen no se guardó.");
            MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, kTitle);
            return;
        }
        showFailure(QStringLiteral("Existe un error al grabar la imagen, "), std::current_exception());
    }
}

ShownImage FrmHistoria::shownImage(int index) const
{
    return {{cboFNameImg->List(index), cboDescrImg->List(index)}, ListedImageStamps.value(index)};
}

void FrmHistoria::showStoredImagesAgain(const ShownImage& shown, const KeptTyping* typed)
{
    // As at the opening: nothing chosen yet, nothing pending.
    FillComboimagenes();
    cmdDeleteIMG->setEnabled(false);
    cmdEditIMG->setEnabled(false);
    // A description typed stays on screen, over the same picture chosen again where it is still
    // listed (under its number now): "Modificar" stores it over the one the list now shows.
    int listed = -1;
    for (int i = 0; typed && i < cboFNameImg->ListCount(); ++i)
        if (ListedImageStamps.value(i) == shown.stamp && (shown.stamp.size >= 0 || cboFNameImg->List(i) == shown.entry.file))
            listed = i;
    Prog().MessageText = QStringLiteral("La imagen «") + shown.entry.description +
                         QStringLiteral("» cambió o se eliminó en otra estación de trabajo.") + kCrLf +
                         QStringLiteral("No se cambió nada; se muestra de nuevo la lista guardada.");
    if (listed >= 0)
        Prog().MessageText += kCrLf + QStringLiteral("Su descripción sigue en pantalla: «Modificar» la guarda en lugar "
                                                     "de la mostrada en la lista.");
    MsgBox(Prog().MessageText, vb::Exclamation | vb::OKOnly, kTitle);
    if (listed < 0) return;
    cboDescrImg->setListIndex(listed);
    typed->putBack();
    cmdEditIMG->setEnabled(!txtIMGDescrip->text().trimmed().isEmpty());
}

void FrmHistoria::cmdEditIMG_Click()
{
    const int chosen = cboDescrImg->ListIndex();
    if (chosen < 0) {
        cmdEditIMG->setEnabled(false);
        return;
    }
    const ShownImage shown = shownImage(chosen);
    const KeptTyping typed({txtIMGDescrip});
    bool changedElsewhere = false;
    EditingImage = true;
    Trapped(QStringLiteral("frmHistoria/cmdEditIMG_Click"), [&] {
        const QString description = OneLineText(txtIMGDescrip->text());
        if (!imagesFolderReady(false)) return;
        try {
            ImageFileChanges none(ImagesFolder, imagePrefix());
            const NoteImageList images = changeNoteImages(none, [&](NoteImageList& list) {
                const qsizetype at = IndexOfShownImage(list, ImagesFolder, shown);
                if (at < 0) throw ShownImageChanged{};
                list[at].description = description;
            });
            showImageList(images);
            for (int i = 0; i < cboFNameImg->ListCount(); ++i)
                if (cboFNameImg->List(i) == shown.entry.file) cboDescrImg->setListIndex(i);
        } catch (const ShownImageChanged&) {
            changedElsewhere = true;
        }
    });
    EditingImage = false;
    cmdEditIMG->setEnabled(false);
    if (changedElsewhere) showStoredImagesAgain(shown, &typed);
}

void FrmHistoria::cmdDeleteIMG_Click()
{
    const QString question = QStringLiteral("¿Está seguro que desea eliminar: ") + cboDescrImg->Text() +
                             QStringLiteral("?") + kCrLf + QStringLiteral("Con la descripción: ") +
                             txtIMGDescrip->text();
    if (askOkCancel(question)) DeleteIMGs();
    cmdEditIMG->setEnabled(false);
    cmdDeleteIMG->setEnabled(false);
}

void FrmHistoria::DeleteIMGs()
{
    if (cboDescrImg->Text().isEmpty()) return;
    // A folder gone (a disk or share away) is not taken for pictures deleted elsewhere.
    if (!imagesFolderReady(false)) return;
    std::optional<VbError> renameFailure;
    std::optional<ShownImage> changedElsewhere;
    Trapped(QStringLiteral("frmHistoria/DeleteIMGs()"), [&] {
        const int chosen = cboDescrImg->ListIndex();
        if (chosen < 0) RaiseVbError(vberr::InvalidPropertyValue);
        const ShownImage shown = shownImage(chosen);
        const QString prefix = imagePrefix();
        // The files change with the stored list or not at all: a list that cannot be written
        // gives every file its name back.
        ImageFileChanges files(ImagesFolder, prefix);
        try {
            changeNoteImages(files, [&](NoteImageList& list) {
                renameFailure.reset();
                files.putBack();
                if (!DeleteNoteImage(list, files, prefix, shown, renameFailure)) throw ShownImageChanged{};
            });
        } catch (const ShownImageChanged&) {
            changedElsewhere = shown;
            return;
        }
    });
    if (renameFailure)
        ShowError(QStringLiteral("frmHistoria/RenameIMG"), renameFailure->number(), renameFailure->description());
    if (changedElsewhere)
        showStoredImagesAgain(*changedElsewhere);
    else
        FillComboimagenes();
}

// ---- Exporting and the whole-screen view ----

void FrmHistoria::ExportIMGToFile()
{
    try {
        if (!chooseImageFile(QStringLiteral("Guardando imagen..."), txtIMGDescrip->text() + QStringLiteral(".bmp"),
                             QStringLiteral("Todos los archivos (*.*)|*.*|Archivos Bmp (*.bmp)|*.bmp"), 2,
                             QStringLiteral("bmp")))
            return;
        const QImage picture = Picture2->picture();
        if (picture.isNull()) RaiseVbError(481, QStringLiteral("Imagen no válida"));
        QSaveFile file(Prog().FilePath);
        if (!file.open(QIODevice::WriteOnly)) RaiseVbError(VbNumberForFileError(file.error(), file.fileName()));
        QImageWriter writer(&file, "bmp");
        if (!writer.write(picture)) {
            file.cancelWriting();
            RaiseVbError(vberr::DeviceIOError, writer.errorString());
        }
        if (!file.commit()) RaiseVbError(VbNumberForFileError(file.error(), file.fileName()));
    } catch (...) {
        SetDefaultPointer();
        showFailure(QStringLiteral("Existe un error al exportar la imagen a un archivo. "), std::current_exception());
    }
}

void FrmHistoria::mnuToolsExportClipBoard_Click()
{
    Trapped(QStringLiteral("frmHistoria/ErrormnuToolsExportClipBoard"), [&] {
        const QImage picture = Picture2->picture();
        if (picture.isNull()) RaiseVbError(481, QStringLiteral("Imagen no válida"));
        Clipboard::Clear();
        Clipboard::SetImage(picture);
    });
}

void FrmHistoria::cmdFullScr_Click()
{
    try {
        const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
        if (!m_fullScreen) m_fullScreen = new FrmFullScreen(this);
        FrmFullScreen* view = m_fullScreen;
        view->setGeometry(screen);
        view->picImg()->setGeometry(0, 0, screen.width(), screen.height());
        ShowModeless(view);
        StretchPicture(Picture2->pictureForBox(screen.size()), view->picImg());
    } catch (...) {
        showFailure(QStringLiteral("Existe un error al mostrar la imagen en pantalla completa, "),
                    std::current_exception());
    }
}

// ---- Leaving ----

void FrmHistoria::cmdExitIMG_Click()
{
    if (leaveImagesPanel()) txtHistory->setFocus();
}

bool FrmHistoria::leaveImagesPanel()
{
    if (!m_imagesPanel->isOpen() && !cmdExitIMG->isEnabled()) return true;
    if (cmdSaveIMG->isEnabled() &&
        askOkCancel(QStringLiteral("Tiene una imagen pendiente de guardar.") + kCrLf + QStringLiteral("¿Desea guardarla?"))) {
        cmdSaveIMG_Click();
        // Not saved (its message was shown): the panel stays open with the picture.
        if (cmdSaveIMG->isEnabled()) return false;
    }
    cmdSaveIMG->setEnabled(false);
    if (cmdEditIMG->isEnabled() && askOkCancel(QStringLiteral("Tiene una descripción de imagen pendiente de "
                                                              "actualizar.") +
                                               kCrLf + QStringLiteral("¿Desea guardarla?")))
        cmdEditIMG_Click();
    cmdEditIMG->setEnabled(false);
    Picture2->clearPicture();
    picImg->clear();
    m_imagesPanel->close();
    ShapeIMG->hide();
    TimerConsulta->stop();
    cmdExitIMG->setEnabled(false);
    mnuToolsExport->setEnabled(false);
    cboDescrImg->Clear();
    cboFNameImg->Clear();
    ListedImageStamps.clear();
    // The camera shows whether the note has images now.
    IgnoringErrors([&] {
        datHist_Reposition();
        if (!AddingNote && !shownNoteImages().isEmpty()) imgExistImagenes->show();
    });
    return true;
}
