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

int integerSetting(const QString& text) { return CInt(Val(text)); }
// Margins are converted from the text itself: a text that is no number is an error.
int marginSetting(const QString& text) { return CInt(QVariant(text)); }
double colorSetting(const QString& text) { return Val(text); }

QString integerText(int value) { return QString::number(value); }
// Whole numbers without exponent, as the colour numbers are written.
QString colorText(double value) { return QString::number(value, 'g', 15); }

QFont recipeFont(const QString& name, int size, bool bold, bool italic)
{
    QFont font(name);
    if (size > 0) font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(italic);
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
    reader.read(QStringLiteral("RecipeLeftMargin"), g.RecipeLeftMargin, builtIn.RecipeLeftMargin, marginSetting);
    reader.read(QStringLiteral("RecipeLenOfLine"), g.RecipeLenOfLine, builtIn.RecipeLenOfLine, integerSetting);
}

void WriteRecipeHeaderOptions()
{
    const RecipeHeaderOptionsGroup& g = Prog().RecipeHeaderOptions;
    Trapped(QStringLiteral("modMain/WriteRecipeHeaderOptions"), [&] {
        SaveSetting(kHeaderSection, QStringLiteral("IncludeName"), BoolToSetting(g.IncludeName));
        SaveSetting(kHeaderSection, QStringLiteral("IncludeDate"), BoolToSetting(g.IncludeDate));
        SaveSetting(kHeaderSection, QStringLiteral("RecipeHeaderLines"), integerText(g.RecipeHeaderLines));
        SaveSetting(kHeaderSection, QStringLiteral("RecipeHeaderLinesAfter"), integerText(g.RecipeHeaderLinesAfter));
        SaveSetting(kHeaderSection, QStringLiteral("RecipeLeftMargin"), integerText(g.RecipeLeftMargin));
        SaveSetting(kHeaderSection, QStringLiteral("RecipeLenOfLine"), integerText(g.RecipeLenOfLine));
    });
}

void GetRecipeHeaderFont()
{
    RecipeHeaderFontGroup& g = Prog().RecipeHeaderFontOptions;
    const RecipeHeaderFontGroup builtIn;
    KeyReader reader(kHeaderFontSection, QStringLiteral("modMain/GetRecipeHeaderFont"));
    reader.readText(QStringLiteral("RecipeHFName"), g.RecipeHFName, builtIn.RecipeHFName);
    reader.read(QStringLiteral("RecipeHFSize"), g.RecipeHFSize, builtIn.RecipeHFSize, integerSetting);
    reader.readBool(QStringLiteral("RecipeHFBold"), g.RecipeHFBold, builtIn.RecipeHFBold);
    reader.readBool(QStringLiteral("RecipeHFItalic"), g.RecipeHFItalic, builtIn.RecipeHFItalic);
    reader.read(QStringLiteral("RecipeHFColor"), g.RecipeHFColor, builtIn.RecipeHFColor, colorSetting);
}

void WriteRecipeHeaderFont()
{
    const RecipeHeaderFontGroup& g = Prog().RecipeHeaderFontOptions;
    Trapped(QStringLiteral("modMain/ErrorWriteRecipeHeaderFont"), [&] {
        SaveSetting(kHeaderFontSection, QStringLiteral("RecipeHFName"), g.RecipeHFName);
        SaveSetting(kHeaderFontSection, QStringLiteral("RecipeHFSize"), integerText(g.RecipeHFSize));
        SaveSetting(kHeaderFontSection, QStringLiteral("RecipeHFBold"), BoolToSetting(g.RecipeHFBold));
        SaveSetting(kHeaderFontSection, QStringLiteral("RecipeHFItalic"), BoolToSetting(g.RecipeHFItalic));
        SaveSetting(kHeaderFontSection, QStringLiteral("RecipeHFColor"), colorText(g.RecipeHFColor));
    });
}

void GetRecipeOptions()
{
    RecipeOptionsGroup& g = Prog().RecipeOptions;
    const RecipeOptionsGroup builtIn;
    KeyReader reader(kBodySection, QStringLiteral("modMain/GetRecipeOptions"));
    reader.read(QStringLiteral("RecipeLeftMargin"), g.RecipeLeftMargin, builtIn.RecipeLeftMargin, marginSetting);
    reader.read(QStringLiteral("RecipeLenOfLine"), g.RecipeLenOfLine, builtIn.RecipeLenOfLine, integerSetting);
    reader.read(QStringLiteral("RecipeIncludeDate"), g.RecipeIncludeDate, builtIn.RecipeIncludeDate, integerSetting);
    reader.read(QStringLiteral("RecipeEmptyLinesAfter"), g.RecipeEmptyLinesAfter, builtIn.RecipeEmptyLinesAfter,
                integerSetting);
}

void WriteRecipeOptions()
{
    const RecipeOptionsGroup& g = Prog().RecipeOptions;
    Trapped(QStringLiteral("modMain/WriteRecipeOptions"), [&] {
        SaveSetting(kBodySection, QStringLiteral("RecipeLeftMargin"), integerText(g.RecipeLeftMargin));
        SaveSetting(kBodySection, QStringLiteral("RecipeLenOfLine"), integerText(g.RecipeLenOfLine));
        SaveSetting(kBodySection, QStringLiteral("RecipeIncludeDate"), integerText(g.RecipeIncludeDate));
        SaveSetting(kBodySection, QStringLiteral("RecipeEmptyLinesAfter"), integerText(g.RecipeEmptyLinesAfter));
    });
}

void GetRecipeFont()
{
    RecipeFontGroup& g = Prog().RecipeFontOptions;
    const RecipeFontGroup builtIn;
    KeyReader reader(kBodyFontSection, QStringLiteral("modMain/GetRecipeFont"));
    reader.readText(QStringLiteral("RecipeFName"), g.RecipeFName, builtIn.RecipeFName);
    reader.read(QStringLiteral("RecipeFSize"), g.RecipeFSize, builtIn.RecipeFSize, integerSetting);
    reader.readBool(QStringLiteral("RecipeFBold"), g.RecipeFBold, builtIn.RecipeFBold);
    reader.readBool(QStringLiteral("RecipeFItalic"), g.RecipeFItalic, builtIn.RecipeFItalic);
    reader.read(QStringLiteral("RecipeFColor"), g.RecipeFColor, builtIn.RecipeFColor, colorSetting);
}

void WriteRecipeFont()
{
    const RecipeFontGroup& g = Prog().RecipeFontOptions;
    Trapped(QStringLiteral("modMain/WriteRecipeFont"), [&] {
        SaveSetting(kBodyFontSection, QStringLiteral("RecipeFName"), g.RecipeFName);
        SaveSetting(kBodyFontSection, QStringLiteral("RecipeFSize"), integerText(g.RecipeFSize));
        SaveSetting(kBodyFontSection, QStringLiteral("RecipeFBold"), BoolToSetting(g.RecipeFBold));
        SaveSetting(kBodyFontSection, QStringLiteral("RecipeFItalic"), BoolToSetting(g.RecipeFItalic));
        SaveSetting(kBodyFontSection, QStringLiteral("RecipeFColor"), colorText(g.RecipeFColor));
    });
}

QFont RecipeHeaderFont()
{
    const RecipeHeaderFontGroup& g = Prog().RecipeHeaderFontOptions;
    return recipeFont(g.RecipeHFName, g.RecipeHFSize, g.RecipeHFBold, g.RecipeHFItalic);
}

QFont RecipeBodyFont()
{
    const RecipeFontGroup& g = Prog().RecipeFontOptions;
    return recipeFont(g.RecipeFName, g.RecipeFSize, g.RecipeFBold, g.RecipeFItalic);
}

QColor RecipeColorToQColor(double stored)
{
    if (stored < 0 || stored > 0xFFFFFF) return QGuiApplication::palette().color(QPalette::WindowText);
    const auto rgb = static_cast<quint32>(stored);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

double RecipeColorFromQColor(const QColor& color)
{
    return color.red() + color.green() * 256.0 + color.blue() * 65536.0;
}
