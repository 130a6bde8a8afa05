/*
 * Shows a calendar and the age that belongs to the day picked. The constructor builds the widgets,
 * loads the start day from Prog() and connects the signals last, so loading runs no slot. A click
 * refreshes both labels and enables cmdOK, which writes the day to AgeBirthDate. Cancelling leaves
 * AgeBirthDate as it was and sets CancelFlag, which is how the caller tells the two apart.
 */
#include "records/frmage.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbconv.h"
#include "records/dialogkeys.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FrmAge::FrmAge(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAge"));
    setWindowTitle(QStringLiteral("Calculo de la Edad"));
    auto* layout = new QVBoxLayout(this);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setGridVisible(true);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setDateRange(FirstDate(), LastDate());
    layout->addWidget(Calendar);
    auto* row = new QHBoxLayout;
    fraDate = new QGroupBox(QStringLiteral("Fecha seleccionada"), this);
    fraDate->setObjectName(QStringLiteral("fraDate"));
    lbldate = new QLabel(fraDate);
    lbldate->setObjectName(QStringLiteral("lbldate"));
    (new QVBoxLayout(fraDate))->addWidget(lbldate);
    fraEdad = new QGroupBox(QStringLiteral("Edad"), this);
    fraEdad->setObjectName(QStringLiteral("fraEdad"));
    lblAgeID = new QLabel(fraEdad);
    lblAgeID->setObjectName(QStringLiteral("lblAgeID"));
    lblAgeID->setToolTip(QStringLiteral("Edad calculada de la mascota según fecha de nacimiento"));
    (new QVBoxLayout(fraEdad))->addWidget(lblAgeID);
    row->addWidget(fraDate);
    row->addWidget(fraEdad);
    layout->addLayout(row);
    lblInfo = new QLabel(
        QStringLiteral(
            " Con la barra inferior del calendario elija el año y el mes y después efectúe un clic en el día."),
        this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);
    AddApplyCancelKeys(this, layout, cmdOK, cmdCancel);

    // Load.
    ProgramState& p = Prog();
    p.CancelFlag = false;
    const QDate start = p.AgeBirthDate.isValid() ? p.AgeBirthDate : Today();
    Calendar->setSelectedDate(start);
    // The day is read back from the calendar, which holds it within its date range: a start day in
    // 1850 would become 1 January 1880.
    Calendar->setCurrentPage(Calendar->selectedDate().year(), Calendar->selectedDate().month());
    showDay(Calendar->selectedDate());
    // Stays off until a day is clicked or activated, so merely opening the dialog cannot overwrite
    // AgeBirthDate.
    cmdOK->setEnabled(false);

    connect(Calendar, &QCalendarWidget::clicked, this, &FrmAge::Calendar_Click);
    // Activation comes from Enter or a double click, so a day chosen with the keyboard enables
    // cmdOK too.
    connect(Calendar, &QCalendarWidget::activated, this, &FrmAge::Calendar_Click);
    connect(cmdOK, &QPushButton::clicked, this, &FrmAge::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmAge::cmdCancel_Click);
}

void FrmAge::showDay(const QDate& day)
{
    lbldate->setText(Format(day, QStringLiteral("dd/mmmm/yyyy")));
    // AgeText takes the date as text, in a numeric format apart from the one shown in the label.
    lblAgeID->setText(AgeText(Format(day, QStringLiteral("dd/mm/yyyy"))));
}

void FrmAge::Calendar_Click(const QDate& day)
{
    showDay(day);
    cmdOK->setEnabled(true);
}

void FrmAge::cmdOK_Click()
{
    ProgramState& p = Prog();
    QDate day = Calendar->selectedDate();
    // The calendar runs far past today, so a later day is lowered to today here. The labels still
    // show the day as it was picked.
    if (day > Today()) day = Today();
    p.AgeBirthDate = day;
    p.CancelFlag = false;
    m_done = true;
    accept();
}

void FrmAge::cmdCancel_Click()
{
    Prog().CancelFlag = true;
    // Set before reject(), which is the override below, to tell it that CancelFlag is already
    // settled.
    m_done = true;
    reject();
}

void FrmAge::reject()
{
    // Without m_done the dialog is being left by neither key, which counts as cancelling.
    if (!m_done) Prog().CancelFlag = true;
    QDialog::reject();
}
