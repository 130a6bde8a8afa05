#include "platform/ui/desktopboxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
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
} // namespace

int DesktopBoxHost::messageBox(const MessageBoxRequest& request)
{
    QMessageBox box(iconFor(request.icon()), request.title, request.prompt, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<ButtonSpec> specs = buttonsFor(request.buttons());
    for (const ButtonSpec& spec : specs) box.addButton(spec.button);
    const int defaultIndex = qMin<int>(request.defaultButton(), specs.size() - 1);
    box.setDefaultButton(specs[defaultIndex].button);
    // Esc answers Cancel where there is one, else the only button (as VB does).
    for (const ButtonSpec& spec : specs)
        if (spec.answer == vb::Cancel || specs.size() == 1) box.setEscapeButton(spec.button);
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
} // namespace

bool DesktopBoxHost::fileDialog(FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.initialDir);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.action == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                   : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.action == FileDialogRequest::Save || !request.fileMustExist
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    if (request.action == FileDialogRequest::Open) dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QStringList filters = qtFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(qMax(0, request.filterIndex - 1)));
    }
    if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.fileName = dialog.selectedFiles().first();
    request.filterIndex = qMax(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

bool DesktopBoxHost::fontDialog(FontDialogRequest& request)
{
    QFont font(request.name, request.size);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strikeout);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), QString(),
                                              QFontDialog::DontUseNativeDialog);
    if (!ok) return false;
    request.name = chosen.family();
    request.size = chosen.pointSize();
    if (request.minSize > 0) request.size = qMax(request.size, request.minSize);
    if (request.maxSize > 0) request.size = qMin(request.size, request.maxSize);
    request.bold = chosen.bold();
    request.italic = chosen.italic();
    request.underline = chosen.underline();
    request.strikeout = chosen.strikeOut();
    return true;
}

bool DesktopBoxHost::printerDialog(PrinterDialogRequest&)
{
    // Completed with the printing seam.
    return false;
}
