#pragma once
// Boxes bound to a field of a record view (DataControl): they show the field of the view's
// current row, note when their contents change (DataChanged) and give back the value to
// store. Each kind wraps an ordinary widget that the window owns.
//
// Decisions, as the record views of the original platform behaved:
// - DataChanged is set by any change of the contents that the binding itself did not make:
//   typing, and also code that writes the box's text, the check box's value or a label's
//   caption (the new note's key is stored by writing the caption of its bound label).
// - Null shows as an empty box, an unchecked check box or an empty caption.
// - An empty box bound to a Text or Memo field stores the zero-length text "" (a field
//   that refuses zero-length text then fails with the database's own error, 3315); an
//   empty box or caption bound to a Date/Time or number field stores Null.
// - Date/Time fields show as "dd/mm/yyyy" (with " hh:mm:ss" when the value carries a time
//   of day); typed dates are read day first. A text that is no date (or no number, for a
//   number field) fails with 3421 when the view writes it.
// - Check boxes store True or False.
// - Multi-line boxes store CR LF line ends; the widget works with LF. The translation is
//   done here, in ToWidgetText / ToStoredText, and nowhere else.
// - MaxLength: the size of a Text field unless the window sets its own limit (0: none).
//   In multi-line boxes every line break counts as the two characters it takes when stored.
//   The limit applies to typing only: a longer stored text is shown and kept whole. A limit
//   that the window sets on a QLineEdit itself (QLineEdit::setMaxLength) counts as its own.
#include "platform/ui/rtfbindable.h"
#include "platform/ui/storedtext.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QCheckBox;

namespace bound {
// What a bound box needs to know of its field.
enum class FieldKind { Unknown, Text, Memo, Date, Number, Boolean };
struct FieldInfo {
    FieldKind kind = FieldKind::Unknown;
    int size = 0; // characters, for Text fields; 0 otherwise
};
} // namespace bound

// A label whose caption can be bound. Write captions through setText()/setCaption() of this
// class: a caption written by code counts as a change of the bound field. changed() is the
// label's Change event (it also runs when the record view loads a new value).
class BoundLabel : public QLabel {
    Q_OBJECT
public:
    explicit BoundLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setCaption(const QString& text) { setText(text); }
    QString caption() const { return text(); }
signals:
    void changed();
};

class BoundControl : public QObject {
    Q_OBJECT
public:
    enum Kind { LineEdit, MultiLine, RichText, CheckBox, Label };

    ~BoundControl() override;
    Kind kind() const { return m_kind; }
    const QString& dataField() const { return m_field; }
    // The widget the binding works on (nullptr once it is gone).
    QWidget* widget() const;

    // True when the contents changed since the view last loaded or wrote them.
    bool dataChanged() const;
    void setDataChanged(bool changed);

    // The limit of typed characters: -1 (the default) follows the field's size, 0 is none.
    void setMaxLength(int length);
    int maxLength() const; // the limit in force, 0 for none

    // An empty Text or Memo box stores Null instead of "".
    void setEmptyIsNull(bool on) { m_emptyIsNull = on; }
    bool emptyIsNull() const { return m_emptyIsNull; }

    const bound::FieldInfo& fieldInfo() const { return m_info; }
    void setFieldInfo(const bound::FieldInfo& info);

    // Shows a stored value; clears DataChanged. Null shows as empty.
    void load(const QVariant& value);
    // The value to store for the contents shown (throws VbError 3421 for a text that does
    // not convert to the field's type).
    QVariant storedValue() const;

signals:
    // Any change of the contents (typing, code, or a load by the record view).
    void changed();

protected:
    BoundControl(Kind kind, QWidget* widget, QString field);
    virtual void show(const QVariant& value) = 0;
    virtual QString contents() const = 0; // text as the widget holds it
    virtual void applyMaxLength() {}
    // Called by the widget's change signals.
    void contentsChanged();
    QVariant valueFromText(const QString& text) const;

    Kind m_kind;
    QPointer<QWidget> m_widget;
    QString m_field;
    bound::FieldInfo m_info;
    int m_maxLength = -1;
    bool m_limitByCall = false; // setMaxLength is applying its limit
    bool m_changed = false;
    bool m_loading = false;
    bool m_emptyIsNull = false;
    friend class DataControl;
};

// One-line text box (also the date box when the field is Date/Time).
class BoundLineEdit : public BoundControl {
    Q_OBJECT
public:
    BoundLineEdit(QLineEdit* edit, const QString& field);
    QLineEdit* edit() const;

protected:
    void show(const QVariant& value) override;
    QString contents() const override;
    void applyMaxLength() override;

private:
    void setLimit(int shownLength);
    int m_applied = 32767; // the QLineEdit limit last set here (its default at first)
};

// Multi-line text box: stored with CR LF, shown with LF.
class BoundMultiLine : public BoundControl {
    Q_OBJECT
public:
    BoundMultiLine(QPlainTextEdit* edit, const QString& field);
    QPlainTextEdit* edit() const;

protected:
    void show(const QVariant& value) override;
    QString contents() const override;
    void applyMaxLength() override;

private:
    void enforceLimit();
    bool m_trimming = false;
    int m_loadedLength = 0; // stored length of the text last loaded
};

// Rich-text box, stored as RTF.
class BoundRichText : public BoundControl {
    Q_OBJECT
public:
    BoundRichText(RtfBindable* box, const QString& field);
    RtfBindable* box() const { return m_box; }

protected:
    void show(const QVariant& value) override;
    QString contents() const override;

private slots:
    void widgetChanged() { contentsChanged(); }

private:
    RtfBindable* m_box;
};

class BoundCheckBox : public BoundControl {
    Q_OBJECT
public:
    BoundCheckBox(QCheckBox* box, const QString& field);
    QCheckBox* box() const;

protected:
    void show(const QVariant& value) override;
    QString contents() const override;
};

class BoundLabelControl : public BoundControl {
    Q_OBJECT
public:
    BoundLabelControl(BoundLabel* label, const QString& field);
    BoundLabel* label() const;

protected:
    void show(const QVariant& value) override;
    QString contents() const override;
};
