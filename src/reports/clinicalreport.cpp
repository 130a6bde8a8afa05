/*
 * Composes the clinical report for two outputs: formatted text at a QTextCursor, and typing
 * commands for a WordDocument. Both take their data through a FieldReader and share the
 * identification runs, the date line and the field texts, while their line breaks and font sizes
 * differ. Attributes set at the cursor or in the document stay in force for what is written next,
 * so the order of setters and writes shapes the result. For the report box, a Draft supplies the
 * cursor and hands over the finished document.
 */
#include "reports/clinicalreport.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/ui/documentwriter.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/rtfreader.h"

#include <QDateTime>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace report {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString text(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

QString sexText(const QVariant& value)
{
    const QString sex = text(value);
    if (sex == QLatin1String("M")) return QStringLiteral("Macho");
    if (sex == QLatin1String("H")) return QStringLiteral("Hembra");
    // Any other stored value is printed as it stands, and Null gives an empty text.
    return sex;
}

// " 02/03/2026 a las 10:00 hr." and its line end.
QString dateLine(const FieldReader& note)
{
    return QStringLiteral(" ") + DateText(note(QStringLiteral("FechaDeLaHistoria"))) + QStringLiteral(" a las ") +
           text(note(QStringLiteral("HoraDeLaHistoria"))) + QStringLiteral(" hr.") + kCrLf;
}

void mergeChar(QTextCursor& at, const QTextCharFormat& format) { at.mergeCharFormat(format); }

void setAlignment(QTextCursor& at, Qt::Alignment alignment)
{
    // Only the alignment is set in this format, so merging it leaves the paragraph's other
    // properties alone.
    QTextBlockFormat f;
    f.setAlignment(alignment);
    at.mergeBlockFormat(f);
}

void setBold(QTextCursor& at, bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeChar(at, f);
}

void setUnderline(QTextCursor& at, bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeChar(at, f);
}

void setFontSize(QTextCursor& at, double points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeChar(at, f);
}

// Left-aligned black Arial of the given size, not italic.
void setBody(QTextCursor& at, double points)
{
    // Bold and underline are not touched here; a caller that needs them off has to say so itself.
    setAlignment(at, Qt::AlignLeft);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(points);
    f.setFontItalic(false);
    f.setForeground(QColor(Qt::black));
    mergeChar(at, f);
}

void write(QTextCursor& at, const QString& s, bool bold)
{
    // The cursor has no selection, so the weight applies to the text inserted next and remains
    // until the following change.
    setBold(at, bold);
    at.insertText(CrLfPositions::fromCrLf(s));
}

// The note's own rich text (or plain text). A stored note ends in a paragraph end of its own:
// it is dropped, so that one line break separates its last line from what follows.
void writeNoteText(QTextCursor& at, const QVariant& note)
{
    if (note.isNull()) return;
    const QString stored = note.toString();
    // The start is remembered so that a note that inserts nothing does not lose the line break
    // written before it.
    const int before = at.position();
    if (!rtf::InsertRtf(rtf::RtfStringToBytes(stored), at).isRtf) at.insertText(CrLfPositions::fromCrLf(stored));
    if (at.position() > before && at.document()->characterAt(at.position() - 1) == QChar::ParagraphSeparator)
        at.deletePreviousChar();
}

void paragraphs(WordDocument& document, int count)
{
    for (int i = 0; i < count; ++i)
        document.typeParagraph();
}

void type(WordDocument& document, const QString& s, bool bold)
{
    document.setBold(bold);
    document.typeText(s);
}
} // namespace

QString DateText(const QVariant& value)
{
    if (value.isNull()) return QString();
    QDate date = value.toDate();
    // A value that does not convert to a date directly is tried as date and time. If that fails
    // too, its text is returned unchanged.
    if (!date.isValid()) date = value.toDateTime().date();
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : text(value);
}

QList<Run> IdentificationRuns(const ProgramState& options, const FieldReader& pet)
{
    QList<Run> runs;
    const auto line = [&](const QString& label, const QString& value) {
        runs << Run{label, true} << Run{value, false};
    };
    // Blanks that part a value from what may follow on its line, as the age follows the sex, or
    // the name when the sex is switched off.
    const QString five(5, QLatin1Char(' '));
    if (options.ReportName) line(QStringLiteral("Nombre de mascota: "), text(pet(QStringLiteral("Mascotas"))) + five);
    if (options.ReportSex) line(kCrLf + QStringLiteral("Sexo: "), sexText(pet(QStringLiteral("Sexo"))) + five);
    if (options.ReportEdad) {
        const QVariant birth = pet(QStringLiteral("BirthDate"));
        line(QStringLiteral("Edad: "), birth.isNull() ? QString() : AgeText(birth));
    }
    if (options.ReportBirthDate) {
        const QVariant birth = pet(QStringLiteral("BirthDate"));
        line(kCrLf + QStringLiteral("Fecha de nacimiento: "),
             birth.isNull() ? QString() : DateText(birth) + QStringLiteral("   "));
    } else {
        // The labels below bring their own line break, so this one leaves an empty line where the
        // birth date would stand.
        runs << Run{kCrLf, false};
    }
    const struct {
        bool on;
        const char* label;
        const char* field;
    } rest[] = {{options.ReportEspecie, "Especie: ", "Especie"},
                {options.ReportRaza, "Raza: ", "Raza"},
                {options.ReportColor, "Color: ", "Color"},
                {options.ReportPeso, "Peso: ", "Peso"},
                {options.ReportPropietario, "Propietario: ", "Propietario"},
                {options.ReportDom, "Domicilio: ", "Domicilio"},
                {options.ReportTel, "Teléfonos: ", "Tel"},
                {options.ReportDatos, "Otros datos: ", "Notas"}};
    for (const auto& r : rest) {
        // The labels are read as UTF-8 because "Teléfonos" has an accent; the field names are
        // plain ASCII. Each label starts with the line break, so a switched-off field leaves no
        // gap.
        if (r.on) line(kCrLf + QString::fromUtf8(r.label), text(pet(QLatin1String(r.field))));
    }
    return runs;
}

void WriteTitle(QTextCursor& at)
{
    setAlignment(at, Qt::AlignHCenter);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Times New Roman")});
    f.setFontPointSize(14);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setForeground(QColor(0, 0, 255));
    mergeChar(at, f);
    write(at, QStringLiteral("REPORTE DEL HISTORIAL CLÍNICO") + kCrLf + kCrLf, true);
    // The caret already stands in a new paragraph, so the left alignment does not reach the title.
    // Text written from here on is body text.
    setBody(at, 12);
    setBold(at, false);
}

void WriteRuns(QTextCursor& at, const QList<Run>& runs)
{
    for (const Run& run : runs)
        write(at, run.text, run.bold);
}

void SetAllNotesNoteAttributes(QTextCursor& at)
{
    // WriteNoteBlock leaves the size at 11, so this is called before each note to bring it back to
    // 12.
    setBody(at, 12);
    setUnderline(at, true);
    setBold(at, true);
}

void WriteNoteBlock(QTextCursor& at, const FieldReader& note, bool allNotes)
{
    setUnderline(at, true);
    write(at, kCrLf + kCrLf + (allNotes ? QStringLiteral("Fecha de consulta:") : QStringLiteral("Fecha de consulta: ")),
          true);
    setUnderline(at, false);
    write(at, dateLine(note), false);
    setFontSize(at, 11);
    write(at, kCrLf + QStringLiteral("Nota de consulta: "), true);
    write(at, kCrLf, false);
    writeNoteText(at, note(QStringLiteral("Historia")));
    // The note's rich text may end in a font, colour or alignment of its own, which would run on
    // into the headings below. Underline needs its own reset, as setBody leaves it alone.
    setBody(at, 11);
    setUnderline(at, false);
    write(at, kCrLf + QStringLiteral("Diagnóstico: "), true);
    write(at, kCrLf + text(note(QStringLiteral("Diagnostico"))) + kCrLf, false);
    setFontSize(at, 11);
    write(at, kCrLf + QStringLiteral("Tratamiento: "), true);
    write(at, kCrLf + text(note(QStringLiteral("Tratamiento"))) + kCrLf, false);
}

Draft::Draft(RichTextBox& box) : m_box(box), m_document(std::make_unique<QTextDocument>())
{
    // With the box's default font, text without a font of its own looks the same in the draft as
    // in the box.
    m_document->setDefaultFont(box.document()->defaultFont());
    // Without an undo history, a long report does not also store each of its insertions.
    m_document->setUndoRedoEnabled(false);
    m_at = QTextCursor(m_document.get());
}

// The destructor also runs when an exception ends the writing, so the box then gets the part
// written so far. The box must outlive the draft.
Draft::~Draft() { show(); }

void Draft::show()
{
    // The document is handed over only once: m_document is empty afterwards, so a later call does
    // nothing. Nothing may be written through at() from then on.
    if (m_document) m_box.TakeDocument(std::move(m_document));
}

void TypeHeader(WordDocument& document, const QString& fontName, const QList<Run>& identification)
{
    document.setFontName(fontName);
    document.setFontSize(14);
    document.setBold(true);
    document.setAlignment(1);
    // These empty paragraphs take the size of 14 and the alignment set above; the identification
    // starts below them at 12.
    paragraphs(document, 2);
    document.setAlignment(0);
    document.setFontSize(12);
    for (const Run& run : identification)
        type(document, run.text, run.bold);
    paragraphs(document, 2);
}

void TypeNote(WordDocument& document, const FieldReader& note, bool allNotes)
{
    // The report of all notes keeps size 12 for the whole block, while a single note changes to 11
    // after its date line.
    if (allNotes) document.setFontSize(12);
    document.setUnderline(true);
    type(document, kCrLf + (allNotes ? QStringLiteral("Fecha de consulta:") : QStringLiteral("Fecha de consulta: ")),
         true);
    document.setUnderline(false);
    type(document, dateLine(note), false);
    if (allNotes) {
        type(document, QStringLiteral("Nota de consulta: ") + kCrLf, true);
    } else {
        document.setFontSize(11);
        type(document, kCrLf + QStringLiteral("Nota de consulta: "), true);
    }
    // The typed output reads HistoriaT and types it as plain text, where WriteNoteBlock reads
    // Historia and interprets its rich text.
    type(document, kCrLf + text(note(QStringLiteral("HistoriaT"))), false);
    paragraphs(document, 2);
    type(document, (allNotes ? QString() : kCrLf) + QStringLiteral("Diagnóstico: "), true);
    type(document, kCrLf + text(note(QStringLiteral("Diagnostico"))), false);
    paragraphs(document, 2);
    type(document, QStringLiteral("Tratamiento: "), true);
    type(document, kCrLf + text(note(QStringLiteral("Tratamiento"))), false);
    paragraphs(document, 2);
}

} // namespace report
