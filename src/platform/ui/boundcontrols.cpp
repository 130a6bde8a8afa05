/*
 * Carries field values into widgets and back, and tracks whether the contents differ from what was
 * last loaded. load() hands a value to the kind's show(), which writes the widget; the widget's
 * change signal returns through contentsChanged(), where m_loading tells a load from an edit.
 * storedValue() goes the other way: contents() reads the widget and, for the text kinds,
 * valueFromText() converts by the field's kind. The field info therefore has to be set before a
 * load or a store for dates and numbers to be treated as such.
 */
#include "platform/ui/boundcontrols.h"

#include "platform/sys/vberror.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

// ---- BoundLabel ----

BoundLabel::BoundLabel(QWidget* parent) : QLabel(parent) {}

// Hides QLabel::setText(), which is not virtual: a caption written through a QLabel pointer
// changes the label without emitting changed(). An equal caption emits nothing, so it does not
// mark the field as changed.
void BoundLabel::setText(const QString& text)
{
    if (text == QLabel::text()) return;
    QLabel::setText(text);
    emit changed();
}

// ---- BoundControl ----

BoundControl::BoundControl(Kind kind, QWidget* widget, QString field)
    : QObject(nullptr), m_kind(kind), m_widget(widget), m_field(std::move(field))
{}

BoundControl::~BoundControl() = default;

QWidget* BoundControl::widget() const { return m_widget.data(); }

bool BoundControl::dataChanged() const
{
    // The rich-text box keeps a flag of its own beside m_changed, and either one counts. m_widget
    // is tested first because m_box is a plain pointer that does not turn null when the widget is
    // destroyed.
    if (m_kind == RichText) {
        auto* self = static_cast<const BoundRichText*>(this);
        if (self->box() && m_widget && self->box()->boundChanged()) return true;
    }
    return m_changed;
}

void BoundControl::setDataChanged(bool changed)
{
    m_changed = changed;
    // Clearing has to reach the box's own flag too, or dataChanged() would go on answering true.
    if (!changed && m_kind == RichText) {
        auto* self = static_cast<const BoundRichText*>(this);
        if (self->box() && m_widget) self->box()->clearBoundChanged();
    }
}

void BoundControl::setMaxLength(int length)
{
    m_maxLength = length;
    // Tells setLimit() that m_maxLength is newer than the widget's limit. Without it, a call with
    // 20 on a QLineEdit that the window had set to 50 would be overwritten by 50.
    m_limitByCall = true;
    if (m_widget) applyMaxLength();
    m_limitByCall = false;
}

int BoundControl::maxLength() const
{
    // For a Text field of size 50, -1 gives 50, 0 gives 0 (no limit) and 20 gives 20.
    if (m_maxLength >= 0) return m_maxLength;
    return m_info.kind == bound::FieldKind::Text ? m_info.size : 0;
}

void BoundControl::setFieldInfo(const bound::FieldInfo& info)
{
    m_info = info;
    if (m_widget) applyMaxLength();
}

void BoundControl::load(const QVariant& value)
{
    if (!m_widget) return;
    m_loading = true;
    show(value);
    m_loading = false;
    // Comes after show(), so that a change the rich-text box noted while being filled is cleared
    // as well.
    setDataChanged(false);
}

void BoundControl::contentsChanged()
{
    if (!m_loading) m_changed = true;
    emit changed();
}

QVariant BoundControl::valueFromText(const QString& text) const
{
    using bound::FieldKind;
    switch (m_info.kind) {
    case FieldKind::Date: {
        if (text.trimmed().isEmpty()) return QVariant();
        const QVariant v = bound::ParseDateText(text);
        if (!v.isValid()) RaiseVbError(3421, QStringLiteral("Error de conversión de tipo de datos."));
        return v;
    }
    case FieldKind::Number: {
        const QString t = text.trimmed();
        if (t.isEmpty()) return QVariant();
        bool ok = false;
        // Whole numbers are tried first, as a double cannot hold every 64-bit integer exactly.
        // "12" gives the integer 12; "12,5" fails here, becomes "12.5" and gives a double;
        // "1.234,5" becomes "1.234.5" and raises 3421.
        const qlonglong n = t.toLongLong(&ok);
        if (ok) return n;
        const double d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok) RaiseVbError(3421, QStringLiteral("Error de conversión de tipo de datos."));
        return d;
    }
    case FieldKind::Boolean: {
        const QString t = text.trimmed().toLower();
        if (t.isEmpty()) return QVariant();
        if (t == QLatin1String("true") || t == QLatin1String("verdadero") || t == QLatin1String("-1") ||
            t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("falso") || t == QLatin1String("0")) return false;
        RaiseVbError(3421, QStringLiteral("Error de conversión de tipo de datos."));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
    case FieldKind::Unknown: break;
    }
    // The text is not trimmed here, so a box holding just blanks stores those blanks even with
    // m_emptyIsNull.
    if (m_emptyIsNull && text.isEmpty()) return QVariant();
    return text;
}

QVariant BoundControl::storedValue() const
{
    // Check boxes and rich text bypass valueFromText(): the field's kind and m_emptyIsNull have no
    // effect on them.
    if (m_kind == CheckBox) return static_cast<const BoundCheckBox*>(this)->box()->isChecked();
    if (m_kind == RichText) return contents();
    return valueFromText(contents());
}

// ---- BoundLineEdit ----

BoundLineEdit::BoundLineEdit(QLineEdit* edit, const QString& field) : BoundControl(LineEdit, edit, field)
{
    connect(edit, &QLineEdit::textChanged, this, [this] { contentsChanged(); });
}

QLineEdit* BoundLineEdit::edit() const { return static_cast<QLineEdit*>(m_widget.data()); }

void BoundLineEdit::show(const QVariant& value)
{
    QString text;
    if (m_info.kind == bound::FieldKind::Date)
        text = bound::FormatDateValue(value);
    else if (value.isValid() && !value.isNull())
        text = value.toString();
    // A one-line box shows the text as stored; QLineEdit itself turns line breaks into blanks.
    setLimit(int(text.size()));
    // Written after the limit is set, since setText() would cut the text to the limit of the
    // previous row.
    edit()->setText(text);
}

QString BoundLineEdit::contents() const { return edit()->text(); }

void BoundLineEdit::applyMaxLength() { setLimit(int(edit()->text().size())); }

// Works out the limit afresh for each text shown: with a field of 50, a stored text of 60 sets 60,
// and a following one of 10 brings back 50. A widget limit other than m_applied was set from
// outside and is taken over into m_maxLength.
void BoundLineEdit::setLimit(int shownLength)
{
    QLineEdit* e = edit();
    // A limit that the window set on the box itself is its own limit.
    if (!m_limitByCall && e->maxLength() != m_applied) m_maxLength = e->maxLength() >= 32767 ? 0 : e->maxLength();
    const int n = maxLength();
    // QLineEdit cuts a text longer than its limit: the limit never goes below the text shown,
    // so that a longer stored text is shown and kept whole.
    m_applied = qMax(n > 0 ? n : 32767, shownLength);
    e->setMaxLength(m_applied);
}

// ---- BoundMultiLine ----

BoundMultiLine::BoundMultiLine(QPlainTextEdit* edit, const QString& field) : BoundControl(MultiLine, edit, field)
{
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        // Trimming rewrites the text and so re-enters this slot; m_trimming silences that inner
        // call, and the outer one then reports the edit once, with the trimmed text.
        if (!m_loading) enforceLimit();
        if (!m_trimming) contentsChanged();
    });
}

QPlainTextEdit* BoundMultiLine::edit() const { return static_cast<QPlainTextEdit*>(m_widget.data()); }

void BoundMultiLine::show(const QVariant& value)
{
    QString text;
    if (m_info.kind == bound::FieldKind::Date)
        text = bound::FormatDateValue(value);
    else if (value.isValid() && !value.isNull())
        text = value.toString();
    const QString shown = bound::ToWidgetText(text);
    m_loadedLength = bound::StoredLength(shown);
    edit()->setPlainText(shown);
}

QString BoundMultiLine::contents() const { return bound::ToStoredText(edit()->toPlainText()); }

// QPlainTextEdit has no length limit to set. enforceLimit() reads the limit at each edit, so a
// lowered one cuts nothing until then.
void BoundMultiLine::applyMaxLength() {}

void BoundMultiLine::enforceLimit()
{
    // A longer stored text is kept whole: the limit never goes below it.
    const int limit = maxLength() > 0 ? qMax(maxLength(), m_loadedLength) : 0;
    if (limit <= 0 || m_trimming) return;
    QPlainTextEdit* e = edit();
    const QString text = e->toPlainText();
    if (bound::StoredLength(text) <= limit) return;
    // Drop the characters just typed beyond the limit, at the caret, as a limited box does.
    QTextCursor cursor = e->textCursor();
    int pos = cursor.position();
    int excess = bound::StoredLength(text) - limit;
    QString kept = text;
    // With limit 5, typing X into "abcde" after "ab" gives "abXcde", caret 3, excess 1: the X goes
    // and the caret ends at 2. Removing a line break takes off 2, so the excess may end at -1, one
    // below the limit.
    while (excess > 0 && pos > 0) {
        const QChar c = kept.at(pos - 1);
        kept.remove(pos - 1, 1);
        --pos;
        excess -= c == QLatin1Char('\n') ? 2 : 1;
    }
    while (excess > 0 && !kept.isEmpty()) { // pasted text before the caret: cut at the end
        const QChar c = kept.back();
        kept.chop(1);
        excess -= c == QLatin1Char('\n') ? 2 : 1;
    }
    m_trimming = true;
    e->setPlainText(kept);
    // setPlainText() has moved the caret to the start, so it is put back from a fresh cursor.
    cursor = e->textCursor();
    cursor.setPosition(qMin(pos, int(kept.size())));
    e->setTextCursor(cursor);
    m_trimming = false;
}

// ---- BoundRichText ----

BoundRichText::BoundRichText(RtfBindable* box, const QString& field)
    : BoundControl(RichText, box->bindingWidget(), field), m_box(box)
{
    // The rich-text box is a QTextEdit (or alike): follow its textChanged() signal.
    if (QWidget* w = box->bindingWidget(); w && w->metaObject()->indexOfSignal("textChanged()") >= 0)
        connect(w, SIGNAL(textChanged()), this, SLOT(widgetChanged()));
}

void BoundRichText::show(const QVariant& value)
{
    m_box->setBoundRtf(value.isValid() && !value.isNull() ? value.toString() : QString());
}

QString BoundRichText::contents() const { return m_box->boundRtf(); }

// ---- BoundCheckBox ----

BoundCheckBox::BoundCheckBox(QCheckBox* box, const QString& field) : BoundControl(CheckBox, box, field)
{
    connect(box, &QCheckBox::stateChanged, this, [this] { contentsChanged(); });
}

QCheckBox* BoundCheckBox::box() const { return static_cast<QCheckBox*>(m_widget.data()); }

void BoundCheckBox::show(const QVariant& value)
{
    bool on = false;
    // For a value that is not a Bool, any nonzero integer checks the box: -1 and 1 do, 0 does not.
    if (value.isValid() && !value.isNull())
        on = value.metaType().id() == QMetaType::Bool ? value.toBool() : value.toInt() != 0;
    box()->setChecked(on);
}

QString BoundCheckBox::contents() const
{
    return box()->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- BoundLabelControl ----

BoundLabelControl::BoundLabelControl(BoundLabel* label, const QString& field) : BoundControl(Label, label, field)
{
    connect(label, &BoundLabel::changed, this, [this] { contentsChanged(); });
}

BoundLabel* BoundLabelControl::label() const { return static_cast<BoundLabel*>(m_widget.data()); }

void BoundLabelControl::show(const QVariant& value)
{
    QString text;
    if (m_info.kind == bound::FieldKind::Date)
        text = bound::FormatDateValue(value);
    else if (value.isValid() && !value.isNull())
        text = value.toString();
    // Goes through BoundLabel's own setText(), so changed() runs during a load too, but not when
    // the new row has the same caption.
    label()->setText(text);
}

QString BoundLabelControl::contents() const { return label()->text(); }
