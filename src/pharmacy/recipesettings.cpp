/*
 * Moves the header and body settings of a prescription, and a font for each, between their stored
 * sections and the groups in Prog(), and converts the font groups to QFont and their colour
 * numbers to and from QColor. Each Get function reads key by key straight into the live group,
 * with a newly constructed group supplying the defaults, and then gives the reader the resulting
 * list of values. The matching Write function sends a list made by the same helper, so key names
 * and text forms agree. Tables of member pointers let one set of templates serve both font groups.
 */
#include "pharmacy/recipesettings.h"

#include "core/globals.h"
#include "core/options.h"
#include "core/settingkeys.h"
#include "core/showerror.h"
#include "platform/sys/vbconv.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
const QString kHeaderSection = QStringLiteral("RecipeHeader");
const QString kHeaderFontSection = QStringLiteral("RecipeHeaderFont");
const QString kBodySection = QStringLiteral("RecipeText");
const QString kBodyFontSection = QStringLiteral("RecipeTextFont");

// Val takes the leading number, so "12 mm" loads as 12 and a text of letters as 0, without an
// error.
int integerSetting(const QString& text) { return CInt(Val(text)); }
// Margins are converted from the text itself: a text that is no number is an error.
int marginSetting(const QString& text) { return CInt(QVariant(text)); }
// Stays a double: colour numbers run up to 16777215, far beyond a 16-bit integer.
double colorSetting(const QString& text) { return Val(text); }

QString integerText(int value) { return QString::number(value); }
// Whole numbers without exponent, as the colour numbers are written.
QString colorText(double value) { return QString::number(value, 'g', 15); }

// A prescription font's settings: keys prefix + "Name", "Size", "Bold", "Italic", "Color".
template <class Group> struct FontMembers {
    QString prefix;
    // Pointers to members, not to data, so the same table reads the live group and the built-in
    // one alike.
    QString Group::*name;
    int Group::*size;
    bool Group::*bold;
    bool Group::*italic;
    double Group::*color;
};

// The initialisers follow the field order of FontMembers. Bold and italic have the same type, so
// swapping them would still compile and would exchange the two settings.
const FontMembers<RecipeHeaderFontGroup> kHeaderFont{
    QStringLiteral("RecipeHF"),           &RecipeHeaderFontGroup::RecipeHFName,
    &RecipeHeaderFontGroup::RecipeHFSize, &RecipeHeaderFontGroup::RecipeHFBold,
    &RecipeHeaderFontGroup::RecipeHFItalic, &RecipeHeaderFontGroup::RecipeHFColor};
const FontMembers<RecipeFontGroup> kBodyFont{QStringLiteral("RecipeF"),        &RecipeFontGroup::RecipeFName,
                                             &RecipeFontGroup::RecipeFSize,    &RecipeFontGroup::RecipeFBold,
                                             &RecipeFontGroup::RecipeFItalic, &RecipeFontGroup::RecipeFColor};

// The prefix completes each key: "RecipeHF" with "Size" gives "RecipeHFSize". The names must match
// those in readFont, or a saved value would not be found on the next load.
template <class Group> SettingValues fontValues(const Group& g, const FontMembers<Group>& m)
{
    return {{m.prefix + QStringLiteral("Name"), g.*m.name},
            {m.prefix + QStringLiteral("Size"), integerText(g.*m.size)},
            {m.prefix + QStringLiteral("Bold"), BoolToSetting(g.*m.bold)},
            {m.prefix + QStringLiteral("Italic"), BoolToSetting(g.*m.italic)},
            {m.prefix + QStringLiteral("Color"), colorText(g.*m.color)}};
}

// Key names here must stay equal to those in GetRecipeHeaderOptions; one renamed only here would
// be written but not read back.
SettingValues headerValues(const RecipeHeaderOptionsGroup& g)
{
    return {{QStringLiteral("IncludeName"), BoolToSetting(g.IncludeName)},
            {QStringLiteral("IncludeDate"), BoolToSetting(g.IncludeDate)},
            {QStringLiteral("RecipeHeaderLines"), integerText(g.RecipeHeaderLines)},
            {QStringLiteral("RecipeHeaderLinesAfter"), integerText(g.RecipeHeaderLinesAfter)},
            {QStringLiteral("RecipeLeftMargin"), integerText(g.RecipeLeftMargin)},
            {QStringLiteral("RecipeLenOfLine"), integerText(g.RecipeLenOfLine)}};
}

// The margin and line length keys are spelled as in the header's list; only the separate section
// keeps the two pairs apart.
SettingValues bodyValues(const RecipeOptionsGroup& g)
{
    return {{QStringLiteral("RecipeLeftMargin"), integerText(g.RecipeLeftMargin)},
            {QStringLiteral("RecipeLenOfLine"), integerText(g.RecipeLenOfLine)},
            {QStringLiteral("RecipeIncludeDate"), integerText(g.RecipeIncludeDate)},
            {QStringLiteral("RecipeEmptyLinesAfter"), integerText(g.RecipeEmptyLinesAfter)}};
}

template <class Group>
void readFont(Group& g, const FontMembers<Group>& m, const QString& section, const QString& location)
{
    // A default-constructed group carries the built-in values, so the defaults are kept in the
    // group type alone.
    const Group builtIn;
    KeyReader reader(section, location);
    reader.readText(m.prefix + QStringLiteral("Name"), g.*m.name, builtIn.*m.name);
    reader.read(m.prefix + QStringLiteral("Size"), g.*m.size, builtIn.*m.size, integerSetting);
    reader.readBool(m.prefix + QStringLiteral("Bold"), g.*m.bold, builtIn.*m.bold);
    reader.readBool(m.prefix + QStringLiteral("Italic"), g.*m.italic, builtIn.*m.italic);
    reader.read(m.prefix + QStringLiteral("Color"), g.*m.color, builtIn.*m.color, colorSetting);
    // Comes last, so that the list holds every value just read, in the text form writeFont would
    // store.
    reader.remember(fontValues(g, m));
}

template <class Group>
void writeFont(const Group& g, const FontMembers<Group>& m, const QString& section, const QString& location)
{
    WriteKeys(section, location, fontValues(g, m));
}

template <class Group> QFont fontOf(const Group& g, const FontMembers<Group>& m)
{
    QFont font(g.*m.name);
    // QFont accepts only a point size above zero; for 0 or less the font keeps its default size.
    // The colour is not carried over, so callers fetch it through RecipeColorToQColor.
    if (g.*m.size > 0) font.setPointSize(g.*m.size);
    font.setBold(g.*m.bold);
    font.setItalic(g.*m.italic);
    return font;
}
} // namespace

void GetRecipeHeaderOptions()
{
    RecipeHeaderOptionsGroup& g = Prog().RecipeHeaderOptions;
    const RecipeHeaderOptionsGroup builtIn;
    KeyReader reader(kHeaderSection, QStringLiteral("modMain/GetRecipeHeaderOptions"));
    reader.readBool(QStringLiteral("IncludeName"), g.IncludeName, builtIn.IncludeName);
    reader.readBool(QStringLiteral("IncludeDate"), g.IncludeDate, builtIn.IncludeDate);
    reader.read(QStringLiteral("RecipeHeaderLines"), g.RecipeHeaderLines, builtIn.RecipeHeaderLines, integerSetting);
    reader.read(QStringLiteral("RecipeHeaderLinesAfter"), g.RecipeHeaderLinesAfter, builtIn.RecipeHeaderLinesAfter,
                integerSetting);
    // The margin is stricter than its neighbours: "abc" is an error here, while the line counts
    // and the line length would take it as 0.
    reader.read(QStringLiteral("RecipeLeftMargin"), g.RecipeLeftMargin, builtIn.RecipeLeftMargin, marginSetting);
    reader.read(QStringLiteral("RecipeLenOfLine"), g.RecipeLenOfLine, builtIn.RecipeLenOfLine, integerSetting);
    reader.remember(headerValues(g));
}

void WriteRecipeHeaderOptions()
{
    WriteKeys(kHeaderSection, QStringLiteral("modMain/WriteRecipeHeaderOptions"),
              headerValues(Prog().RecipeHeaderOptions));
}

void GetRecipeHeaderFont()
{
    readFont(Prog().RecipeHeaderFontOptions, kHeaderFont, kHeaderFontSection,
             QStringLiteral("modMain/GetRecipeHeaderFont"));
}

void WriteRecipeHeaderFont()
{
    writeFont(Prog().RecipeHeaderFontOptions, kHeaderFont, kHeaderFontSection,
              QStringLiteral("modMain/ErrorWriteRecipeHeaderFont"));
}

void GetRecipeOptions()
{
    RecipeOptionsGroup& g = Prog().RecipeOptions;
    const RecipeOptionsGroup builtIn;
    KeyReader reader(kBodySection, QStringLiteral("modMain/GetRecipeOptions"));
    reader.read(QStringLiteral("RecipeLeftMargin"), g.RecipeLeftMargin, builtIn.RecipeLeftMargin, marginSetting);
    reader.read(QStringLiteral("RecipeLenOfLine"), g.RecipeLenOfLine, builtIn.RecipeLenOfLine, integerSetting);
    // A number rather than a switch, unlike the header's IncludeDate; the body layout tests it for
    // not 0.
    reader.read(QStringLiteral("RecipeIncludeDate"), g.RecipeIncludeDate, builtIn.RecipeIncludeDate, integerSetting);
    reader.read(QStringLiteral("RecipeEmptyLinesAfter"), g.RecipeEmptyLinesAfter, builtIn.RecipeEmptyLinesAfter,
                integerSetting);
    reader.remember(bodyValues(g));
}

void WriteRecipeOptions()
{
    WriteKeys(kBodySection, QStringLiteral("modMain/WriteRecipeOptions"), bodyValues(Prog().RecipeOptions));
}

void GetRecipeFont()
{
    readFont(Prog().RecipeFontOptions, kBodyFont, kBodyFontSection, QStringLiteral("modMain/GetRecipeFont"));
}

void WriteRecipeFont()
{
    writeFont(Prog().RecipeFontOptions, kBodyFont, kBodyFontSection, QStringLiteral("modMain/WriteRecipeFont"));
}

// Built anew from the group at each call, so a font kept by the caller does not follow later
// changes.
QFont RecipeHeaderFont() { return fontOf(Prog().RecipeHeaderFontOptions, kHeaderFont); }

QFont RecipeBodyFont() { return fontOf(Prog().RecipeFontOptions, kBodyFont); }

QColor RecipeColorToQColor(double stored)
{
    // Numbers outside the 24-bit range have no red, green and blue to take apart and show as the
    // normal text colour. The test also has to precede the cast, since converting a negative
    // double to an unsigned type is undefined.
    if (stored < 0 || stored > 0xFFFFFF) return QGuiApplication::palette().color(QPalette::WindowText);
    const auto rgb = static_cast<quint32>(stored);
    // Red is the lowest byte: 33023 is 0x80FF, which gives red 255, green 128 and blue 0.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The reverse of RecipeColorToQColor: red 255, green 128, blue 0 gives 255 + 32768 = 33023. Alpha
// is dropped. A stored number outside the 24-bit range does not survive the round trip; it comes
// back as the text colour's own number.
double RecipeColorFromQColor(const QColor& color)
{
    return color.red() + color.green() * 256.0 + color.blue() * 65536.0;
}
