// Whether a file's schema holds only what the layer makes: plain tables with its own checks, and
// indexes on plain columns. Anything else in it (a view, a trigger, a generated column, a check
// or default of another's making, an index on an expression) is SQL of the file's own that would
// run when the program reads or writes the file.
#include "platform/db/engine_p.h"

#include <QRegularExpression>

namespace dao::detail {
namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* db, const char* sql, const QString& argument = QString())
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        RaiseJetError(jet::DatabaseDamaged);
    }
    if (!argument.isNull()) Bind(st, 1, argument);
    return Statement(st, sqlite3_finalize);
}

QString textOf(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// Whether the single-number query answers above zero; a file that cannot answer is damaged.
bool anyRow(sqlite3* db, const char* sql, const QString& argument)
{
    Statement st = prepared(db, sql, argument);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) RaiseJetError(jet::DatabaseDamaged);
    return sqlite3_column_int64(st.get(), 0) > 0;
}

// The words of an SQL text outside quotes and comments, each with where it ends.
struct Word {
    QString text;
    qsizetype end;
};
QList<Word> wordsOf(const QString& sql)
{
    QList<Word> words;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql.at(i);
        if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            ++i;
            while (i < n && sql.at(i) != close)
                ++i;
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (ch.isLetter() || ch == u'_') {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'_' || sql.at(i) == u'$'))
                ++i;
            words.append({sql.mid(start, i - start).toUpper(), i});
        } else {
            ++i;
        }
    }
    return words;
}

// The one expression between the parenthesis that opens at or after `from` and the one that
// closes it; empty when there is none or a list.
QString parenthesised(const QString& sql, qsizetype from)
{
    const qsizetype open = sql.indexOf(u'(', from);
    if (open < 0) return QString();
    const auto items = listItems(sql, open);
    if (items.size() != 1) return QString();
    return sql.mid(items[0].first, items[0].second - items[0].first);
}

// The checks the layer writes on a field: its length, no empty text, no Null in a key.
bool ownCheck(const QString& expression)
{
    static const QRegularExpression own(
        QStringLiteral(R"(^(?:length\("(?:[^"]|"")+"\) <= \d+|"(?:[^"]|"")+" <> ''|"(?:[^"]|"")+" IS NOT NULL)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return own.match(expression.simplified()).hasMatch();
}

// What in a CREATE TABLE text runs as SQL beyond the layer's own checks: a generated column, a
// check of another's making, a default computed by an expression. Empty when nothing does.
QString foreignInTable(const QString& sql)
{
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!createTable.match(sql).hasMatch()) return QStringLiteral("tabla virtual");
    const QList<Word> words = wordsOf(sql);
    for (qsizetype w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        if (word.text == QLatin1String("GENERATED") || word.text == QLatin1String("AS"))
            return QStringLiteral("campo calculado");
        if (word.text == QLatin1String("CHECK") && !ownCheck(parenthesised(sql, word.end)))
            return QStringLiteral("regla de validación");
        if (word.text == QLatin1String("DEFAULT")) {
            qsizetype next = word.end;
            while (next < sql.size() && sql.at(next).isSpace())
                ++next;
            if (next < sql.size() && sql.at(next) == u'(') return QStringLiteral("valor predeterminado calculado");
        }
    }
    return QString();
}
} // namespace

QString ForeignSchemaItem(sqlite3* db)
{
    Statement schema = prepared(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
    int rc;
    while ((rc = sqlite3_step(schema.get())) == SQLITE_ROW) {
        const QString type = textOf(schema.get(), 0), name = textOf(schema.get(), 1);
        const QString table = textOf(schema.get(), 2), sql = textOf(schema.get(), 3);
        const auto item = [&](const QString& what) { return what + QStringLiteral(" (") + name + u')'; };
        if (type == QLatin1String("view")) return item(QStringLiteral("vista"));
        if (type == QLatin1String("trigger")) return item(QStringLiteral("desencadenador"));
        if (type == QLatin1String("table")) {
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) continue;
            if (const QString foreign = foreignInTable(sql); !foreign.isEmpty()) return item(foreign);
            // A generated column hides behind any spelling of its definition.
            if (anyRow(db, "SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0", name))
                return item(QStringLiteral("campo calculado"));
        } else if (type == QLatin1String("index") && !sql.isEmpty()) {
            if (anyRow(db, "SELECT count(*) FROM pragma_index_xinfo(?) WHERE key = 1 AND cid = -2", name))
                return item(QStringLiteral("índice calculado"));
            Statement list = prepared(db, "SELECT partial FROM pragma_index_list(?) WHERE name = ?", table);
            Bind(list.get(), 2, name);
            if (sqlite3_step(list.get()) == SQLITE_ROW && sqlite3_column_int(list.get(), 0) != 0)
                return item(QStringLiteral("índice parcial"));
        }
    }
    if (rc != SQLITE_DONE) RaiseJetError(jet::DatabaseDamaged);
    return QString();
}

} // namespace dao::detail
