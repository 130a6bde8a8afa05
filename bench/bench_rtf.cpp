// mirvo-bench rtf: a consultation note of 500,000 RTF characters (50,000 at small scale) loaded
// into the rich-text box and saved back as RTF, side by side with the same document going
// through QTextDocument's own HTML import and export in a QTextEdit.
//
//   load:        TextRTF set on a shown box. Reference: setHtml on a shown QTextEdit.
//   save:        TextRTF read back. Reference: toHtml.
//   load+save:   both, the figure the 100 ms target is about.
//   type 100:    100 characters typed at the end of the loaded note, one key event each.
//                Reference: the same in the QTextEdit holding the HTML document.
// Each figure is the best of five runs.
#include "bench/bench.h"

#include "platform/ui/richtextbox.h"
#include "platform/ui/rtfreader.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QKeyEvent>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>

namespace {
const char* const kWords[] = {"paciente", "presenta", "v\\'f3mito", "diarrea", "desde", "hace", "tres",
                              "d\\'edas", "apetito", "disminuido", "temperatura", "normal", "abdomen",
                              "doloroso", "palpaci\\'f3n", "se", "indica", "dieta", "blanda", "y",
                              "control", "en", "cuarenta", "ocho", "horas", "peso", "estable", "mucosas",
                              "rosadas", "hidrataci\\'f3n", "adecuada", "ni\\'f1o", "due\\'f1o"};

} // namespace

QByteArray bench::RtfNote(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3082{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;"
                     "\\red0\\green0\\blue128;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    int paragraph = 0;
    while (rtf.size() < size) {
        rtf += "\\pard";
        if (paragraph % 7 == 0) rtf += "\\qc";
        rtf += ' ';
        const QByteArray date = QByteArray::number(1 + paragraph % 28) + "/0" + QByteArray::number(1 + paragraph % 9) +
                                "/2024";
        rtf += "\\b " + date + ":\\b0  ";
        const int words = 30 + random.bounded(60);
        for (int w = 0; w < words; ++w) {
            const int pick = random.bounded(int(std::size(kWords)));
            const int style = random.bounded(40);
            if (style == 0) rtf += "{\\i " + QByteArray(kWords[pick]) + "}";
            else if (style == 1) rtf += "{\\cf1 " + QByteArray(kWords[pick]) + "}";
            else if (style == 2) rtf += "{\\f1\\fs24 " + QByteArray(kWords[pick]) + "}";
            else rtf += kWords[pick];
            rtf += (w % 12 == 11) ? ". " : " ";
        }
        rtf += "\\par\r\n";
        ++paragraph;
    }
    rtf += "}";
    return rtf;
}

namespace {

double Best(int runs, const std::function<void()>& fn)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) best = std::min(best, bench::TimeMs(fn));
    return best;
}

int RunRtf(bench::Scale scale)
{
    const int size = scale == bench::Scale::Full ? 500'000 : 50'000;
    const QString note = rtf::RtfBytesToString(bench::RtfNote(size, 5));

    // The same document as HTML, for the reference.
    QTextDocument source;
    rtf::ReadRtf(rtf::RtfStringToBytes(note), &source);
    const QString html = source.toHtml();

    RichTextBox box;
    box.resize(800, 600);
    box.show();
    QTextEdit reference;
    reference.resize(800, 600);
    reference.show();
    QApplication::processEvents();

    QString saved;
    QString savedHtml;
    const double load = Best(5, [&] {
        box.SetTextRTF(note);
        QApplication::processEvents();
    });
    const double refLoad = Best(5, [&] {
        reference.setHtml(html);
        QApplication::processEvents();
    });
    const double save = Best(5, [&] { saved = box.TextRTF(); });
    const double refSave = Best(5, [&] { savedHtml = reference.toHtml(); });
    const double both = Best(5, [&] {
        box.SetTextRTF(note);
        QApplication::processEvents();
        saved = box.TextRTF();
    });
    const double refBoth = Best(5, [&] {
        reference.setHtml(html);
        QApplication::processEvents();
        savedHtml = reference.toHtml();
    });
    const QString label = QStringLiteral(" %1k").arg(note.size() / 1000);
    bench::Report("load" + label, load, refLoad);
    bench::Report("save" + label, save, refSave);
    bench::Report("load+save" + label, both, refBoth);

    auto type = [](QTextEdit* w) {
        w->setFocus();
        w->moveCursor(QTextCursor::End);
        for (int i = 0; i < 100; ++i) {
            const QString letter(QChar('a' + i % 26));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, letter);
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
            QApplication::processEvents();
        }
    };
    const double typing = Best(3, [&] { type(&box); });
    const double refTyping = Best(3, [&] { type(&reference); });
    bench::Report("type 100" + label, typing, refTyping);

    if (saved.size() < note.size() / 2) {
        std::fprintf(stderr, "rtf: the saved note lost text (%lld of %lld characters)\n", qlonglong(saved.size()),
                     qlonglong(note.size()));
        return 1;
    }
    return 0;
}
} // namespace

MIRVO_BENCH_SUBCOMMAND("rtf", RunRtf)
