#include "reports/clinicalreport.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/ui/documentwriter.h"
#include "platform/ui/richtextbox.h"

#include <QDateTime>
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
    return sex;
}

// " 02/03/2026 a las 10:00 hr." and its line end.
QString dateLine(const FieldReader& note)
{
    return QStringLiteral(" ") + DateText(note(QStringLiteral("FechaDeLaHistoria"))) + QStringLiteral(" a las ") +
           text(note(QStringLiteral("HoraDeLaHistoria"))) + QStringLiteral(" hr.") + kCrLf;
}

void setBody(RichTextBox& box, double points)
{
    box.SetSelAlignment(RichTextBox::rtfLeft);
    box.SetSelFontName(QStringLiteral("Arial"));
    box.SetSelFontSize(points);
    box.SetSelItalic(false);
    box.SetSelColor(Qt::black);
}

void write(RichTextBox& box, const QString& s, bool bold)
{
    box.SetSelBold(bold);
    box.SetSelText(s);
}

// The note's own rich text. A stored note ends in a paragraph end of its own: it is dropped,
// so that one line break separates its last line from what follows.
void writeNoteText(RichTextBox& box, const QVariant& rtf)
{
    if (rtf.isNull()) return;
    const int before = box.textCursor().position();
    box.SetSelRTF(rtf.toString());
    QTextCursor c = box.textCursor();
    if (c.position() > before && box.document()->characterAt(c.position() - 1) == QChar::ParagraphSeparator) {
        c.deletePreviousChar();
        box.setTextCursor(c);
    }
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
    if (!date.isValid()) date = value.toDateTime().date();
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : text(value);
}

QList<Run> IdentificationRuns(const ProgramState& options, const FieldReader& pet)
{
    QList<Run> runs;
    const auto line = [&](const QString& label, const QString& value) {
        runs << Run{label, true} << Run{value, false};
    };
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
        if (r.on) line(kCrLf + QString::fromUtf8(r.label), text(pet(QLatin1String(r.field))));
    }
    return runs;
}

void WriteTitle(RichTextBox& box)
{
    box.SetTextRTF(QString());
    box.SetSelStart(0);
    box.SetSelAlignment(RichTextBox::rtfCenter);
    box.SetSelFontName(QStringLiteral("Times New Roman"));
    box.SetSelFontSize(14);
    box.SetSelItalic(false);
    box.SetSelUnderline(false);
    box.SetSelColor(QColor(0, 0, 255));
    write(box, QStringLiteral("REPORTE DEL HISTORIAL CLÍNICO") + kCrLf + kCrLf, true);
    setBody(box, 12);
    box.SetSelBold(false);
}

void WriteRuns(RichTextBox& box, const QList<Run>& runs)
{
    for (const Run& run : runs)
        write(box, run.text, run.bold);
}

void SetAllNotesNoteAttributes(RichTextBox& box)
{
    setBody(box, 12);
    box.SetSelUnderline(true);
    box.SetSelBold(true);
}

void WriteNoteBlock(RichTextBox& box, const FieldReader& note, bool allNotes)
{
    box.SetSelUnderline(true);
    write(box, kCrLf + kCrLf + (allNotes ? QStringLiteral("Fecha de consulta:") : QStringLiteral("Fecha de consulta: ")),
          true);
    box.SetSelUnderline(false);
    write(box, dateLine(note), false);
    box.SetSelFontSize(11);
    write(box, kCrLf + QStringLiteral("Nota de consulta: "), true);
    write(box, kCrLf, false);
    writeNoteText(box, note(QStringLiteral("Historia")));
    setBody(box, 11);
    box.SetSelUnderline(false);
    write(box, kCrLf + QStringLiteral("Diagnóstico: "), true);
    write(box, kCrLf + text(note(QStringLiteral("Diagnostico"))) + kCrLf, false);
    box.SetSelFontSize(11);
    write(box, kCrLf + QStringLiteral("Tratamiento: "), true);
    write(box, kCrLf + text(note(QStringLiteral("Tratamiento"))) + kCrLf, false);
}

void TypeHeader(WordDocument& document, const QString& fontName, const QList<Run>& identification)
{
    document.setFontName(fontName);
    document.setFontSize(14);
    document.setBold(true);
    document.setAlignment(1);
    paragraphs(document, 2);
    document.setAlignment(0);
    document.setFontSize(12);
    for (const Run& run : identification)
        type(document, run.text, run.bold);
    paragraphs(document, 2);
}

void TypeNote(WordDocument& document, const FieldReader& note, bool allNotes)
{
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
