#pragma once
// Values as the bound boxes show and store them: text with CR LF line ends, dates day first.
// The boxes (boundcontrols.h) and the stores that write a field alone use these and nothing else.
#include <QString>
#include <QVariant>

namespace bound {
// Stored text (CR LF, or a lone CR or LF) to the LF text of a Qt widget.
QString ToWidgetText(const QString& stored);
// The LF text of a Qt widget to stored text with CR LF line ends.
QString ToStoredText(const QString& widgetText);
// Number of characters widgetText takes once stored (every line break counts two).
int StoredLength(const QString& widgetText);

// "dd/mm/yyyy", plus " hh:mm:ss" when the value has a time of day; Null or no date: "".
QString FormatDateValue(const QVariant& value);
// Reads a date typed day first ("24/12/2005", "24-12-05", "1/2/2005 16:30", "4:30 PM"
// after a date). Returns an invalid QVariant when the text is no date.
QVariant ParseDateText(const QString& text);
} // namespace bound
