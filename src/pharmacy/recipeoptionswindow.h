#pragma once
// What the two prescription option windows share ("Opciones para encabezado de receta" and
// "Opciones de la receta"): number boxes with their spinners, a live preview of the layout,
// the font chooser, the sample print, "&Aplicar" with its range check and the load that falls
// back to the defaults when the store holds a value a spinner refuses.
//
// Number boxes and spinners are apart: typing moves no spinner, and an arrow click writes the
// spinner's own next value into the box. A box's value is its leading number, halves to even
// (Val); letters count 0. Every change of a box's text refreshes the preview.
//
// The switches and the font change the in-memory groups at once, so the preview and the sample
// follow them; "&Cancelar" and the close box put both groups back as they were when the window
// had opened, so nothing unapplied reaches the drug window.
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>

class QGridLayout;
class QLabel;
class QPushButton;
class FocusColour;
class QStatusBar;
class RichTextBox;
class StatusHints;
class VbPrinter;

// A spinner: a vertical scroll bar whose top end is its highest value, step 1.
class Spinner : public QScrollBar {
    Q_OBJECT
public:
    Spinner(int min, int max, QWidget* parent);
    int Min() const { return -maximum(); }
    int Max() const { return -minimum(); }
    int Value() const { return -value(); }
    // Raises VbError 380 for a value outside Min..Max, where a scroll bar would clamp it.
    void SetValue(int value);

signals:
    // The value moved (an arrow, the track, or SetValue).
    void Change(int value);
};

// A number box: any characters may be typed up to its length; a longer text written by the
// program stays whole.
class NumberBoxEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberBoxEdit(int typingLimit, QWidget* parent);
    void SetText(const QString& text);

private:
    void keepWholeText();
    int m_typingLimit;
};

// One option held in a number box with its spinner and label.
struct NumberOption {
    QLabel* label = nullptr;
    NumberBoxEdit* box = nullptr;
    Spinner* spinner = nullptr;
    // The box's value; nullopt when it does not fit 16 bits (a typed "9e9").
    std::optional<int> value() const;
    bool inRange() const;
    // Writes the number into the box, then gives it to the spinner (380 when out of its range).
    void load(int number) const;
};

// A font group of the print settings, by reference.
struct FontOptionsRef {
    QString& name;
    int& size;
    bool& bold;
    bool& italic;
    double& color;
};

class RecipeOptionsWindow : public QDialog {
    Q_OBJECT
public:
    QStatusBar* StatusBar;
    StatusHints* hints;
    QPushButton* cmdChangeFont;
    QPushButton* cmdSaveOptions;
    QPushButton* cmdCancel;
    QLabel* lblInfo;

    RichTextBox* previewBox() const { return m_preview; }

protected:
    RecipeOptionsWindow(const QString& formName, const QString& caption, QWidget* parent);

    // Builders. Each number option takes one row of grid: label, box, spinner.
    NumberOption addNumberOption(QGridLayout* grid, int row, const char* labelName, const QString& caption,
                                 const char* boxName, const char* spinnerName, int typingLimit, int min, int max);
    QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent);
    // The preview box inside its frame, and the info frame with its text.
    QWidget* makePreviewFrame(const char* boxName, const QString& caption);
    QWidget* makeInfoFrame(const QString& text);
    // The window's layout: options on the left, preview, print key, info and keys on the right.
    void arrange(QWidget* options, QWidget* printFrame);
    // Tab goes through the controls in this order, as they stand in the window; the first has
    // the focus when the window opens.
    void setTabOrder(std::initializer_list<QWidget*> controls);

    // The preview: the whole text replaced, in the preview font (no run of the old text kept).
    void setPreviewText(const QString& text);
    // The font the preview shows, from a group.
    void setPreviewFont(const FontOptionsRef& font);
    // Refreshes the preview from the boxes unless a box value does not fit 16 bits.
    virtual void RefreshPreview() = 0;
    // A box's text changed: refresh, preview shown from its top.
    void numberChanged();

    // The load: steps in order; a spinner's 380 shows the limits message and runs the defaults
    // reset; another error is reported with "<form>/ErrorForm_Load". Either way the window
    // opens as far as it was loaded. Then remembers the groups for "&Cancelar".
    void runLoad(const std::function<void()>& steps, const QString& limitsMessage,
                 const std::function<void()>& setDefaults);
    virtual void keepGroups() = 0;
    // What keepGroups runs: remembers these program-wide groups as they are now, to be put back
    // on leaving without applying.
    template <class... Groups> void keepForCancel(Groups&... groups)
    {
        m_putBackGroups = [&groups..., kept = std::make_tuple(groups...)] { std::tie(groups...) = kept; };
    }

    // "Cam&biar": the font chooser on the whole preview and the group; true when one was chosen.
    bool Fonts(const FontOptionsRef& font);

    // "&Aplicar" refuses a value outside its spinner's range, naming the box; true when refused.
    bool refuseOutOfRange(std::initializer_list<const NumberOption*> options);
    // The sample print of the key: nothing with an (almost) empty preview, the printer set-up
    // dialog unless DirectPrint, an empty line, then printBody; a failure is reported.
    void printSample(QPushButton* key, std::initializer_list<const NumberOption*> options,
                     const std::function<void(VbPrinter&)>& printBody);

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

    QString m_formName;

private:
    FocusColour* m_boxColours;
    RichTextBox* m_preview = nullptr;
    QTextCharFormat m_previewFormat;
    std::function<void()> m_putBackGroups;
};

// A preview's appointment line in bold: from the first "Próxima cita:" (any letter case) found
// from position `from` on, when not at the very start, to the end; the caret then at the end.
void SetBoldProxAppointment(RichTextBox* box, int from = 0);
