// Fuzz target: any file read as PERSONAL.DIC must load sorted or be refused; every word loaded
// must be found, and a list written back must load the same when it is accepted again.
#include "fuzzsupport.h"
#include "spelling/auxdic.h"
#include "spelling/spellstate.h"

#include <QDebug>
#include <QDir>

namespace {
fuzz::Seeds seeds()
{
    return {QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\nm\r\nn\r\n\xf1\r\no\r\np\r\nq\r\nr\r\n"
                       "s\r\nt\r\nu\r\nv\r\nw\r\nx\r\ny\r\nz\r\n"),
            QByteArray("a\r\n\xe1" "baco\r\namoxicilina\r\nb\r\nc\r\n\xf1" "and\xfa\r\nperro\r\nzorro\r\n"),
            QByteArray("zeta\r\nalfa\r\nALFA\r\n\r\nbeta"), QByteArray("palabrademasiadolargaparaeldiccionario\r\n")};
}

QStringList loadedList()
{
    SpellState& s = Spell();
    return s.AuxDic.mid(0, s.AuxDicLast + 1);
}

void freshLoad()
{
    Spell() = SpellState();
    LoadAuxDic();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::SetUp(argc, argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir folder(QString::fromLocal8Bit(qgetenv("MIRVO_HOME")));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    fuzz::WriteProgramFile(QStringLiteral("PERSONAL.DIC"), fuzz::BytesOf(data, size));
    freshLoad();
    if (!Spell().AuxDicLoaded) return 0;
    const QStringList list = loadedList();
    for (qsizetype i = 1; i < list.size(); ++i)
        if (AuxDicCompare(list[i - 1], list[i]) > 0) fuzz::Fail("the list is not sorted");
    for (const QString& word : list)
        if (SearchAuxDic(word) != 0) fuzz::Fail("a word of the list is not found");
    Spell().AuxDicSaved = false;
    SaveAuxDic();
    freshLoad();
    // A file with odd items among its words is told from another file by a random draw: the
    // list written back is compared whenever it is accepted again.
    if (Spell().AuxDicLoaded && loadedList() != list) {
        qWarning() << "read:" << list << "written and read again:" << loadedList();
        fuzz::Fail("written and loaded again differs");
    }
    return 0;
}
