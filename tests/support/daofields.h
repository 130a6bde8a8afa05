#pragma once
// Tables built through the database layer in tests: a field with its marks, and a test body
// whose layer errors fail the test.
#include "platform/db/dao.h"

#include <QString>
#include <QTest>

// Runs a test body and turns a layer error into a test failure with its number.
#define DBTRY(...)                                                                                                     \
    try {                                                                                                              \
        __VA_ARGS__                                                                                                    \
    } catch (const VbError& e) {                                                                                       \
        QFAIL(qPrintable(QStringLiteral("VbError %1: %2").arg(e.number()).arg(e.description())));                      \
    }

namespace mirvotest {

// A field of t: its type and size, whether required and whether it takes "", and its attributes.
inline dao::Field field(const dao::TableDefPtr& t, const QString& name, int type, int size = 0, bool required = false,
                        bool zeroLength = true, int attributes = 0)
{
    dao::Field f = t->CreateField(name, type, size);
    f.Required = required;
    f.AllowZeroLength = zeroLength;
    f.Attributes = attributes;
    return f;
}

} // namespace mirvotest
