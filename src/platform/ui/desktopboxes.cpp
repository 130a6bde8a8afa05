#include "platform/ui/desktopboxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QValidator>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {
struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

QList<ButtonSpec> buttonsFor(int buttons)
{
    switch (buttons) {
    case vb::OKCancel: return {{QMessageBox::Ok, vb::OK}, {QMessageBox::Cancel, vb::Cancel}};
    case vb::AbortRetryIgnore:
        return {{QMessageBox::Abort, vb::Abort}, {QMessageBox::Retry, vb::Retry}, {QMessageBox::Ignore, vb::Ignore}};
    case vb::YesNoCancel:
        return {{QMessageBox::Yes, vb::Yes}, {QMessageBox::No, vb::No}, {QMessageBox::Cancel, vb::Cancel}};
    case vb::YesNo: return {{QMessageBox::Yes, vb::Yes}, {QMessageBox::No, vb::No}};
    case vb::RetryCancel: return {{QMessageBox::Retry, vb::Retry}, {QMessageBox::Cancel, vb::Cancel}};
    default: return {{QMessageBox::Ok, vb::OK}};
    }
}

// The room a title bar takes beside its caption: the window's icon and its buttons.
constexpr int TitleBarButtonsWidth = 120;

QMessageBox::Icon iconFor(int icon)
{
    switch (icon) {
    case vb::Critical: return QMessageBox::Critical;
    case vb::Question: return QMessageBox::Question;
    case vb::Exclamation: return QMessageBox::Warning;
    case vb::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
// A box at least as wide as its caption with the title bar's buttons, so that a short message
// under a long caption ("Compactando la Base de Datos") does not cut it.
void keepTitleWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarButtonsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

int DesktopBoxHost::messageBox(const MessageBoxRequest& request)
{
    QMessageBox box(iconFor(request.icon()), request.title, request.prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<ButtonSpec> specs = buttonsFor(request.buttons());
    for (const ButtonSpec& spec : specs)
        box.addButton(spec.button);
    const int defaultIndex = qMin<int>(request.defaultButton(), specs.size() - 1);
    box.setDefaultButton(specs[defaultIndex].button);
    // Esc answers Cancel where there is one, else the only button (as VB does).
    for (const ButtonSpec& spec : specs)
        if (spec.answer == vb::Cancel || specs.size() == 1) box.setEscapeButton(spec.button);
    keepTitleWhole(box);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec& spec : specs)
        if (spec.button == clicked) return spec.answer;
    return specs.size() == 1 ? specs.front().answer : vb::Cancel;
}

std::optional<QString> DesktopBoxHost::inputBox(const InputBoxRequest& request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), request.title, request.prompt,
                                               QLineEdit::Normal, request.defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
}

void DesktopBoxHost::beep() { QApplication::beep(); }

namespace {
// "Texto|*.txt|Todos|*.*" to Qt's "Texto (*.txt);;Todos (*.*)".
QStringList qtFilters(const QString& vbFilter)
{
    QStringList out;
    const QStringList parts = vbFilter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    return out;
}

QStringList vbDescriptions(const QString& vbFilter)
{
    QStringList out;
    const QStringList parts = vbFilter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out;
}
} // namespace

bool DesktopBoxHost::fileDialog(FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const bool save = request.action == FileDialogRequest::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // As the common dialog: an open dialog takes a typed name that does not exist unless the
    // caller asks for an existing file.
    dialog.setFileMode(!save && request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    // The list of types shows each description as the caller wrote it (its patterns are added
    // for Qt and hidden again).
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(qMax(0, request.filterIndex - 1)));
    }
    if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.fileName = dialog.selectedFiles().first();
    // The chosen type, reported by Qt with or without its patterns.
    const QString chosenFilter = dialog.selectedNameFilter();
    qsizetype index = filters.indexOf(chosenFilter);
    if (index < 0) index = vbDescriptions(request.filter).indexOf(chosenFilter);
    request.filterIndex = int(qMax<qsizetype>(0, index)) + 1;
    return true;
}

namespace {
// The font's style as the font database names it ("Bold Italic"). The dialog looks the style
// up by name, and the names Qt makes up are translated ("Negrita"), so without this a bold or
// italic font would open, and come back, as some other style of its family.
QString databaseStyle(const QFont& font)
{
    const QString family = font.family();
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != font.italic()) continue;
        const int distance = qAbs(QFontDatabase::weight(family, style) - int(font.weight()));
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

// The font dialog of the common dialogs: a size range that refuses sizes outside it (the
// dialog stays open with a warning, as the original did), the effects (underline,
// strike-out and a colour) only when asked for.
class RangedFontDialog : public QFontDialog {
public:
    RangedFontDialog(const FontDialogRequest& request, QWidget* parent)
        : QFontDialog(parent), m_min(request.minSize), m_max(request.maxSize), m_color(request.color)
    {
        setOption(QFontDialog::DontUseNativeDialog, true);
        QFont font(request.name);
        font.setPointSizeF(request.size > 0 ? request.size : 10);
        font.setBold(request.bold);
        font.setItalic(request.italic);
        font.setUnderline(request.underline);
        font.setStrikeOut(request.strikeout);
        font.setStyleName(databaseStyle(font));
        setCurrentFont(font);
        // The size box takes half points too ("10,5" or "10.5").
        for (QLineEdit* edit : findChildren<QLineEdit*>()) {
            if (!qobject_cast<const QIntValidator*>(edit->validator())) continue;
            m_sizeEdit = edit;
            auto* halves = new QDoubleValidator(1, 512, 1, edit);
            halves->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(halves);
            edit->setText(QLocale().toString(font.pointSizeF()));
        }
        QGroupBox* effects = nullptr;
        if (auto* check = findChild<QCheckBox*>()) effects = qobject_cast<QGroupBox*>(check->parentWidget());
        if (effects && !request.effects) {
            effects->hide();
        } else if (effects && effects->layout()) {
            m_colorButton = new QPushButton(QStringLiteral("Color..."), effects);
            m_colorButton->setObjectName(QStringLiteral("colorButton"));
            effects->layout()->addWidget(m_colorButton);
            showColor();
            QObject::connect(m_colorButton, &QPushButton::clicked, this, [this] {
                const QColor chosen =
                    QColorDialog::getColor(m_color, this, QString(), QColorDialog::DontUseNativeDialog);
                if (chosen.isValid()) m_color = chosen;
                showColor();
            });
        }
    }

    QColor color() const { return m_color; }

    // The size typed or chosen, with its half point.
    double size() const
    {
        if (m_sizeEdit) {
            QString text = m_sizeEdit->text().trimmed();
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double typed = text.toDouble(&ok);
            if (ok && typed > 0) return typed;
        }
        return currentFont().pointSizeF();
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted && m_min > 0 && m_max > 0) {
            const double size = this->size();
            if (size < m_min || size > m_max) {
                QMessageBox::warning(
                    this, windowTitle(),
                    QStringLiteral("El tamaño debe estar entre %1 y %2 puntos.").arg(m_min).arg(m_max));
                return;
            }
        }
        QFontDialog::done(result);
    }

private:
    void showColor()
    {
        QPixmap swatch(16, 16);
        swatch.fill(m_color.isValid() ? m_color : QColor(Qt::transparent));
        m_colorButton->setIcon(QIcon(swatch));
    }

    int m_min;
    int m_max;
    QColor m_color;
    QLineEdit* m_sizeEdit = nullptr;
    QPushButton* m_colorButton = nullptr;
};
} // namespace

bool DesktopBoxHost::fontDialog(FontDialogRequest& request)
{
    RangedFontDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.currentFont();
    request.name = chosen.family();
    request.size = dialog.size();
    request.bold = chosen.bold();
    request.italic = chosen.italic();
    if (request.effects) {
        request.underline = chosen.underline();
        request.strikeout = chosen.strikeOut();
        request.color = dialog.color();
    }
    return true;
}

bool DesktopBoxHost::printerDialog(PrinterDialogRequest& request)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!request.printerName.isEmpty()) printer.setPrinterName(request.printerName);
    printer.setCopyCount(qMax(1, request.copies));
    printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (request.paperSize.isValid()) printer.setPageSize(request.paperSize);
    if (!request.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(request.outputFile);
    }
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    request.printerName = printer.printerName();
    request.copies = printer.copyCount();
    request.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    request.paperSize = printer.pageLayout().pageSize();
    // The dialog's "print to file" choice: a PDF file for this job.
    request.outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    return true;
}
