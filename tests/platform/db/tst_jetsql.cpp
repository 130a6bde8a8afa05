// Jet SQL translation, LIKE and the Spanish text order, on their own and on a real file.
#include "dbfixture.h"
#include "platform/db/jetsql.h"
#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>
#include <algorithm>

// Runs Jet SQL through the translator, the LIKE matcher and the Spanish text comparison, first as
// plain function calls and then as queries on a real database file. Qt Test pairs each slot with
// the _data() slot of the same name, which supplies its rows, and runs the slot once per row. The
// later slots create a database under AppPath, store pets in it and compare what queries, finds
// and updates return. A rule pinned as text in the translation rows therefore often returns as a
// row about stored pets, so a change to the translator may need both places updated.
class JetSqlTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    // Each row gives a Jet statement and the translated text, compared character by character. A
    // change of spacing, keyword case or collation name therefore breaks rows even if the SQL
    // means the same.
    void translation_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bracketed names") << "SELECT * FROM [Historias] WHERE [IDPac] = 4"
                                         << "SELECT * FROM \"Historias\" WHERE \"IDPac\" = 4";
        // Equality with a plain literal gets NOCASE, which in SQLite folds only the letters A to
        // Z. That is enough here because the literal has no accented letter.
        QTest::newRow("doubled quote in literal") << "Mascotas = 'O''Brien'"
                                                  << "Mascotas = 'O''Brien' COLLATE NOCASE";
        // Within double quotes a doubled double quote is one character, while a single quote is
        // plain text that must be doubled for the output. So ""el"" becomes "el" and 'bravo'
        // becomes ''bravo'', followed by the closing quote of the literal.
        QTest::newRow("double-quoted literal") << "Mascotas = \"Rex \"\"el\"\" 'bravo'\""
                                               << "Mascotas = 'Rex \"el\" ''bravo''' COLLATE NOCASE";
        // NOCASE does not fold accented letters, so the IN list spells out both cases of each one:
        // Ñ and ú give 2 x 2 = 4 spellings, with the plain letters left to NOCASE. The list lets
        // an index narrow the rows, and the JETES comparison after it makes the final decision.
        QTest::newRow("accented literal, looked up through the index")
            << "Mascotas = 'Ñandú'"
            << "(Mascotas COLLATE NOCASE IN ('ñandú', 'ñandÚ', 'Ñandú', 'ÑandÚ') AND Mascotas = 'Ñandú' COLLATE JETES)";
        // The whole qualified name is repeated in both halves of the expansion, and the quote is
        // doubled in every spelling. The parentheses keep the two halves one unit beside the AND
        // that follows.
        QTest::newRow("accented literal with a quote") << "[Identificacion].[Mascotas] = 'Ó''B' AND IDPac > 1"
                                                       << "(\"Identificacion\".\"Mascotas\" COLLATE NOCASE IN ('ó''B', "
                                                          "'Ó''B') AND \"Identificacion\".\"Mascotas\" = "
                                                          "'Ó''B' COLLATE JETES) AND IDPac > 1";
        // An ordering comparison has no finite list of spellings to look up, so it gets the
        // Spanish collation alone, accented or not.
        QTest::newRow("accented literal in an ordering comparison") << "Mascotas < 'Ñ'"
                                                                    << "Mascotas < 'Ñ' COLLATE JETES";
        QTest::newRow("ordering comparison") << "Mascotas >= 'b'"
                                             << "Mascotas >= 'b' COLLATE JETES";
        QTest::newRow("number untouched") << "IDPac = 5 AND IDPac <> -3"
                                          << "IDPac = 5 AND IDPac <> -3";
        // Jet date literals are month first. The output is year first and zero-padded, so that
        // comparing the texts gives the same order as comparing the dates.
        QTest::newRow("date literal") << "Fecha = #12/20/2030#"
                                      << "Fecha = '2030-12-20'";
        // Month 1 and day 5 are padded to 01-05, and the missing seconds are written as 00.
        QTest::newRow("date and time literal") << "Fecha < #1/5/2024 9:05#"
                                               << "Fecha < '2024-01-05 09:05:00'";
        QTest::newRow("two-digit year") << "Fecha = #3/1/99#"
                                        << "Fecha = '1999-03-01'";
        QTest::newRow("between dates") << "Fecha Between #01/01/2024# And #01/31/2024#"
                                       << "Fecha Between '2024-01-01' AND '2024-01-31'";
        // Jet takes the bounds of Between in either order, but SQL's BETWEEN matches nothing when
        // the first is greater. Literal bounds are therefore put in ascending order during
        // translation.
        QTest::newRow("between dates, bounds swapped") << "Fecha Between #01/31/2024# And #1/1/2024#"
                                                       << "Fecha Between '2024-01-01' AND '2024-01-31'";
        // The bounds are ordered by value, not as text: as text "10" comes before "2.5" and no
        // swap would happen. The condition after the second bound must stay outside the swap.
        QTest::newRow("between numbers, bounds swapped") << "Edad Not Between 10 And 2.5 OR x = 1"
                                                         << "Edad Not Between 2.5 AND 10 OR x = 1";
        // Text bounds are ordered too, and each one carries its own collation.
        QTest::newRow("between texts") << "Mascotas Between 'c' And 'a'"
                                       << "Mascotas Between 'a' COLLATE JETES AND 'c' COLLATE JETES";
        // In a condition True becomes -1, the value Jet compares with. The stored-row cases below
        // expect a Yes/No field to equal -1 and not 1.
        QTest::newRow("true and false are Jet's -1 and 0")
            << "Historias.NoDepurable = False OR PrimeraVez = True"
            << "Historias.NoDepurable = 0 OR PrimeraVez = -1";
        // The same word has two translations in one statement: 1 where SET stores it and -1 where
        // WHERE compares it. The translator must know which clause it is in.
        QTest::newRow("true and false written into fields are stored as 1 and 0")
            << "UPDATE Historias SET PrimeraVez = True, NoDepurable = False WHERE PrimeraVez = True"
            << "UPDATE Historias SET PrimeraVez = 1, NoDepurable = 0 WHERE PrimeraVez = -1";
        // A VALUES list stores its values, so True becomes 1 here as it does after SET.
        QTest::newRow("true in inserted values") << "INSERT INTO Historias (IDHistoria, PrimeraVez) VALUES (1, True)"
                                                 << "INSERT INTO Historias (IDHistoria, PrimeraVez) VALUES (1, 1)";
        // The literal is an operand of a concatenation and not of a comparison, so it gets no
        // collation.
        QTest::newRow("concatenation") << "Nombre & ' ' & Apellido"
                                       << "Nombre || ' ' || Apellido";
        // The pattern has to arrive unchanged: its # and brackets are wildcards here, not a date
        // or a quoted name.
        QTest::newRow("like kept for the engine's Jet matcher") << "Citas Like '*[aá]#?*'"
                                                                << "Citas Like '*[aá]#?*'";
        QTest::newRow("hash inside a literal") << "Citas = '#12/20/2030#'"
                                               << "Citas = '#12/20/2030#' COLLATE NOCASE";
        // ISNULL is a keyword in SQLite, so the function call goes out under another name. The
        // comparisons with numbers get no collation.
        QTest::newRow("functions") << "IsNull(Foto) AND month(Fecha)=3 AND year(Fecha)=2024"
                                   << "JetIsNull(Foto) AND month(Fecha)=3 AND year(Fecha)=2024";
        // Each sort term gets its own collation, placed before DESC as the SQL grammar requires.
        QTest::newRow("order by several fields")
            << "SELECT * FROM Historias ORDER BY FechaDeLaHistoria DESC, HoraDeLaHistoria"
            << "SELECT * FROM Historias ORDER BY FechaDeLaHistoria COLLATE JETES DESC, HoraDeLaHistoria COLLATE JETES";
        // A number in ORDER BY picks a result column by position, so it is left as it is.
        QTest::newRow("order by ordinal") << "SELECT a FROM t ORDER BY 1"
                                          << "SELECT a FROM t ORDER BY 1";
        // The collation on the column makes DISTINCT merge spellings that differ in case. The
        // alias keeps the field name callers look up, and ORDER BY 1 is added because SQL promises
        // no order for DISTINCT.
        QTest::newRow("distinct gets sorted")
            << "SELECT DISTINCT Diagnostico FROM Historias"
            << "SELECT DISTINCT Diagnostico COLLATE JETES AS Diagnostico FROM Historias ORDER BY 1";
        // A statement with its own ORDER BY keeps it, direction included, and gets no second one.
        QTest::newRow("distinct with its own order")
            << "SELECT DISTINCT [Raza] FROM Identificacion ORDER BY [Raza] DESC"
            << "SELECT DISTINCT \"Raza\" COLLATE JETES AS \"Raza\" FROM Identificacion ORDER BY \"Raza\" COLLATE JETES "
               "DESC";
        // Jet allows a star after DELETE; standard SQL has no column list there, so it is dropped.
        QTest::newRow("delete star") << "DELETE * FROM Agenda WHERE Citas = ''"
                                     << "DELETE FROM Agenda WHERE Citas = '' COLLATE NOCASE";
        // The equals sign after SET assigns, so a collation belongs only on the one after WHERE.
        QTest::newRow("update assignments are no comparisons")
            << "UPDATE Identificacion SET Color = 'Negro' WHERE Color = 'negro'"
            << "UPDATE Identificacion SET Color = 'Negro' WHERE Color = 'negro' COLLATE NOCASE";
        // The type of a bound value is unknown at this point, so both placeholders get the Spanish
        // collation. It has no effect when numbers are compared, as with IDPac.
        QTest::newRow("parameters kept") << "Mascotas = ? AND IDPac = ?"
                                         << "Mascotas = ? COLLATE JETES AND IDPac = ? COLLATE JETES";
    }
    void translation()
    {
        QFETCH(QString, jet);
        QFETCH(QString, expected);
        QCOMPARE(dao::TranslateJetSql(jet), expected);
    }

    void translationRefusals_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::newRow("unterminated literal") << "Mascotas = 'Rex";
        QTest::newRow("unterminated bracket") << "[Mascotas = 1";
        // 13 is no month and 45 is no day, so swapping the two parts would not give a date either.
        QTest::newRow("impossible date") << "Fecha = #13/45/2020#";
        QTest::newRow("unterminated date") << "Fecha = #12/20/2030";
    }
    void translationRefusals()
    {
        QFETCH(QString, jet);
        try {
            // The result is dropped because only the exception matters. If none comes, QFAIL
            // records the failure and leaves the slot; an exception of another type is not caught
            // here.
            dao::TranslateJetSql(jet);
            QFAIL("accepted");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), jet::SyntaxError);
        }
    }

    void like_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star at start") << "Gato"
                                       << "*ato" << true;
        QTest::newRow("case of plain letters") << "GATO"
                                               << "g*" << true;
        QTest::newRow("whole text must match") << "gatos"
                                               << "gato" << false;
        QTest::newRow("question mark") << "gato"
                                       << "?ato" << true;
        QTest::newRow("question mark is one character") << "gato"
                                                        << "??" << false;
        QTest::newRow("hash is a digit") << "Año 2024"
                                         << "Año ####" << true;
        // The last four characters are "20a4". The star can shift the start of the match but
        // cannot turn the a into a digit.
        QTest::newRow("hash refuses a letter") << "Año 20a4"
                                               << "*####" << false;
        // The star takes "MAR", the class matches Í through its small í, and the final a matches
        // A.
        QTest::newRow("class with accents") << "MARÍA"
                                            << "*[ií]a" << true;
        QTest::newRow("accent-sensitive class") << "Maria"
                                                << "*[í]a" << false;
        QTest::newRow("accented capital against small") << "ÁRBOL"
                                                        << "árbol" << true;
        QTest::newRow("accent-sensitive literal") << "Arbol"
                                                  << "árbol" << false;
        QTest::newRow("enye capital") << "Ñu"
                                      << "ñ*" << true;
        QTest::newRow("enye is not n") << "Nu"
                                       << "ñ*" << false;
        QTest::newRow("range") << "b"
                               << "[a-c]" << true;
        // A range follows the Spanish order and not the character codes: Á has a code well above
        // that of c, yet sorts between a and c.
        QTest::newRow("range takes accented letters") << "Á"
                                                      << "[a-c]" << true;
        QTest::newRow("outside range") << "d"
                                       << "[a-c]" << false;
        QTest::newRow("negated range") << "d"
                                       << "[!a-c]" << true;
        // Case is ignored before the class is negated, so B counts as inside a-c and is refused.
        QTest::newRow("negated range refuses") << "B"
                                               << "[!a-c]" << false;
        QTest::newRow("literal star") << "a*b"
                                      << "a[*]b" << true;
        QTest::newRow("literal star refuses") << "axb"
                                              << "a[*]b" << false;
        QTest::newRow("literal question mark") << "¿a?"
                                               << "¿a[?]" << true;
        // The star takes "nº ", the bracketed hash matches the sign itself, and the bare hash
        // matches the digit 3.
        QTest::newRow("literal hash") << "nº #3"
                                      << "*[#]#" << true;
        QTest::newRow("literal bracket") << "[x"
                                         << "[[]x" << true;
        // Percent and underscore are wildcards in SQL's own LIKE but ordinary characters in Jet
        // patterns. This row and the next two would fail if patterns were handed to the SQL
        // operator unchanged.
        QTest::newRow("percent is plain") << "50%"
                                          << "50%" << true;
        QTest::newRow("percent is no wildcard") << "500"
                                                << "50%" << false;
        QTest::newRow("underscore is plain") << "ab"
                                             << "a_" << false;
        QTest::newRow("empty text and star") << ""
                                             << "*" << true;
        QTest::newRow("empty text and question mark") << ""
                                                      << "?" << false;
        // The three stars take "vacuna de ", " y " and "uillo". The matcher has to try several
        // lengths for a star before the rest of the pattern fits.
        QTest::newRow("several stars backtrack") << "vacuna de rabia y moquillo"
                                                 << "*rabia*moq*" << true;
        // A star also crosses line breaks, which matters for multi-line text such as this.
        QTest::newRow("line breaks") << "10:00 Rex\r\n11:00 Misi"
                                     << "*misi*" << true;
    }
    void like()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        // Both arguments are strings, so the compiler would not notice them swapped: the text
        // comes first, then the pattern.
        QCOMPARE(dao::JetLike(text, pattern), matches);
    }

    void spanishOrder()
    {
        // Accents and case do not separate vowels at first, so "Ángel" falls between "Ana" and
        // "angela". Ñ is a letter of its own after n, so "ñandú" follows "Núñez" and comes before
        // "oso".
        const QStringList expected = {"Ana",   "Ángel", "angela", "Bruno", "nube",
                                      "Núñez", "ñandú", "Ñu",     "oso",   "Zorro"};
        // No two words compare as equal, so the result is fully determined even though std::sort
        // does not keep the order of equal items.
        QStringList shuffled = {"Zorro", "ñandú", "Bruno", "oso", "Ángel", "Ñu", "nube", "Ana", "Núñez", "angela"};
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const QString& a, const QString& b) { return dao::CompareText(a, b) < 0; });
        QCOMPARE(shuffled, expected);
        QCOMPARE(dao::CompareText("REX", "Rex"), 0);
        QCOMPARE(dao::CompareText("ÁNGEL", "ángel"), 0);
        // An accent decides when the words are otherwise the same. The plain form comes first, and
        // the result is not zero, so equality still tells the two apart.
        QVERIFY(dao::CompareText("Angel", "Ángel") < 0);
        QCOMPARE(dao::FoldCase("ÁNGEL Ñu"), QString("ángel ñu"));
    }

    // The same rules inside the engine: criteria, ORDER BY, DISTINCT and LIKE on stored rows.
    void rulesOnStoredRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        const QString base = "SELECT Mascotas FROM Pets ";
        const QString all = "SELECT * FROM Pets ";
        QTest::newRow("order by name") << all + "ORDER BY Mascotas"
                                       << QStringList{"Ángel", "bruno", "Núñez", "ñandú", "O'Brien", "REX"};
        QTest::newRow("descending") << all + "ORDER BY Mascotas DESC"
                                    << QStringList{"REX", "O'Brien", "ñandú", "Núñez", "bruno", "Ángel"};
        QTest::newRow("equality ignores case") << base + "WHERE Mascotas = 'rex'" << QStringList{"REX"};
        QTest::newRow("equality with accented capital") << base + "WHERE Mascotas = 'ÁNGEL'" << QStringList{"Ángel"};
        QTest::newRow("equality keeps accents") << base + "WHERE Mascotas = 'Angel'" << QStringList{};
        QTest::newRow("like with class") << base + "WHERE Mascotas Like '*[uú]*' ORDER BY Mascotas"
                                         << QStringList{"bruno", "Núñez", "ñandú"};
        // "O'Brien" drops out along with "REX" and "bruno", because the r may stand anywhere and
        // in either case.
        QTest::newRow("not like") << base + "WHERE Mascotas Not Like '*r*' ORDER BY Mascotas"
                                  << QStringList{"Ángel", "Núñez", "ñandú"};
        QTest::newRow("quote inside literal") << base + "WHERE Mascotas = 'o''brien'" << QStringList{"O'Brien"};
        QTest::newRow("accented literal, other case")
            << base + "WHERE Mascotas = 'ÑANDÚ' OR Mascotas = 'núñez' ORDER BY Mascotas"
            << QStringList{"Núñez", "ñandú"};
        QTest::newRow("date literal") << base + "WHERE BirthDate = #03/15/2020#" << QStringList{"REX"};
        QTest::newRow("date range") << base + "WHERE BirthDate Between #01/01/2019# And #12/31/2020# ORDER BY BirthDate"
                                    << QStringList{"bruno", "REX"};
        QTest::newRow("month and year") << base + "WHERE month(BirthDate)=3 AND year(BirthDate)=2020"
                                        << QStringList{"REX"};
        QTest::newRow("IsNull") << base + "WHERE IsNull(BirthDate) ORDER BY Mascotas"
                                << QStringList{"Núñez", "ñandú", "O'Brien"};
        // Three pets have no birth date, but "Núñez" and "ñandú" sort before o, which leaves
        // "O'Brien".
        QTest::newRow("Is Null") << base + "WHERE BirthDate IS NULL AND Mascotas > 'o' ORDER BY Mascotas"
                                 << QStringList{"O'Brien"};
        QTest::newRow("between dates, bounds swapped")
            << base + "WHERE BirthDate Between #12/31/2020# And #01/01/2019# ORDER BY BirthDate"
            << QStringList{"bruno", "REX"};
        // Only the 2018 date lies outside the range. For the pets without a date the condition is
        // Null, not true, so they are left out.
        QTest::newRow("not between, bounds swapped")
            << base + "WHERE BirthDate Not Between #12/31/2020# And #01/01/2019#" << QStringList{"Ángel"};
        // The range runs from B to o. "O'Brien" is longer than the bound "o", so it sorts after it
        // and is excluded.
        QTest::newRow("between texts, bounds swapped") << base + "WHERE Mascotas Between 'o' And 'B' ORDER BY Mascotas"
                                                       << QStringList{"bruno", "Núñez", "ñandú"};
        QTest::newRow("Yes/No = True") << base + "WHERE NoDepurable = True" << QStringList{"bruno"};
        QTest::newRow("Yes/No = -1") << base + "WHERE [Pets].[NoDepurable] = -1" << QStringList{"bruno"};
        QTest::newRow("Yes/No <> 0") << base + "WHERE NoDepurable <> 0" << QStringList{"bruno"};
        QTest::newRow("Yes/No = 1 is no Jet value") << base + "WHERE NoDepurable = 1" << QStringList{};
        QTest::newRow("Yes/No = False") << base + "WHERE Pets.NoDepurable = False AND Mascotas < 'o' ORDER BY Mascotas"
                                        << QStringList{"Ángel", "Núñez", "ñandú"};
        QTest::newRow("Yes/No alone") << base + "WHERE NoDepurable" << QStringList{"bruno"};
        // The notes sort as Null, avila, Ávila, nube, Ñu, zeta, and the expected names follow
        // their owners. This covers Null, the accent as tie-break and ñ after n in a memo field.
        QTest::newRow("order by a memo, Null first")
            << all + "ORDER BY Notas" << QStringList{"O'Brien", "Ángel", "bruno", "Núñez", "ñandú", "REX"};
        QTest::newRow("order by a memo, descending")
            << all + "ORDER BY [Notas] DESC" << QStringList{"REX", "ñandú", "Núñez", "bruno", "Ángel", "O'Brien"};
        // The stored values m, M, H, h collapse into two groups, and the expected spelling of each
        // is the one stored first. The empty value of "Núñez" is filtered out by the condition.
        QTest::newRow("distinct merges case and sorts")
            << "SELECT DISTINCT Sexo FROM Pets WHERE Sexo <> ''" << QStringList{"H", "m"};
    }
    void rulesOnStoredRows()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        dao::DatabasePtr db = dbtest::createSample(AppPath("reglas.mdb"));
        // Birth date and notes are QVariant so that an empty one can stand for a missing value.
        // The pets are listed out of name order, so a query that fails to sort does not pass by
        // accident.
        const struct {
            const char* name;
            QVariant birth;
            const char* sex;
            bool spare;
            QVariant notes;
        } pets[] = {{"REX", QDate(2020, 3, 15), "m", false, "zeta"},
                    {"bruno", QDate(2019, 6, 1), "M", true, QString::fromUtf8("Ávila")},
                    {"Ángel", QDate(2018, 1, 2), "H", false, "avila"},
                    {"ñandú", QVariant(), "h", false, QString::fromUtf8("Ñu")},
                    {"Núñez", QVariant(), "", false, "nube"},
                    {"O'Brien", QVariant(), "m", false, QVariant()}};
        dao::RecordsetPtr rs = db->OpenRecordset("Pets");
        for (const auto& p : pets) {
            rs->AddNew();
            rs->SetValue("Mascotas", QString::fromUtf8(p.name));
            rs->SetValue("BirthDate", p.birth);
            rs->SetValue("Sexo", QString::fromUtf8(p.sex));
            rs->SetValue("NoDepurable", p.spare);
            rs->SetValue("Notas", p.notes);
            rs->Update();
        }
        // The engine's rows (snapshot) and the layer's own keyset (dynaset) alike.
        for (const int type : {int(dao::dbOpenSnapshot), int(dao::dbOpenDynaset)}) {
            // Both recordset types must give the same names in the same order, so a rule
            // implemented for one of them alone fails here.
            dao::RecordsetPtr q = db->OpenRecordset(sql, type);
            QStringList got;
            // The DISTINCT query returns Sexo and no Mascotas, so its first column is read
            // instead. Queries with a star are read by name, as their first column need not be the
            // pet's name.
            for (; !q->IsEOF(); q->MoveNext())
                got << (q->HasField("Mascotas") ? q->Value("Mascotas") : q->Value(0)).toString();
            QCOMPARE(got, names);
        }
    }

    // Bounds bound as parameters, in either order, and a parameter after them.
    void betweenWithParameters_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::newRow("dates in order") << QVariant(QDate(2019, 1, 1)) << QVariant(QDate(2020, 12, 31));
        QTest::newRow("dates swapped") << QVariant(QDate(2020, 12, 31)) << QVariant(QDate(2019, 1, 1));
    }
    void betweenWithParameters()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        dao::DatabasePtr db = dbtest::createSample(AppPath("entre.mdb"));
        // Kira's date is one day past the upper bound, so the range holds Rex and Bruno. The
        // SELECT then excludes Rex through a third parameter, which would receive the wrong value
        // if handling the bounds shifted the positions. The UPDATE has no such condition and must
        // change two rows.
        DBTRY({
            dbtest::addPet(db, "Rex", QDate(2020, 3, 15));
            dbtest::addPet(db, "Bruno", QDate(2019, 6, 1));
            dbtest::addPet(db, "Kira", QDate(2021, 1, 1));
            const QString sql = "SELECT Mascotas FROM Pets WHERE BirthDate Between ? And ? AND Mascotas <> ? "
                                "ORDER BY BirthDate";
            dao::RecordsetPtr q = db->OpenRecordset(sql, dao::dbOpenSnapshot, 0, {first, second, QString("Rex")});
            QCOMPARE(q->RecordCount(), 1);
            QCOMPARE(q->Value(0).toString(), QString("Bruno"));
            db->Execute("UPDATE Pets SET Sexo = 'M' WHERE BirthDate Between ? And ?", dao::dbFailOnError,
                        {first, second});
            QCOMPARE(db->RecordsAffected(), 2LL);
        })
    }

    // Typed names bound as parameters: equality ignores case, accented capitals included, and
    // keeps accents, in a WHERE clause, in a Find and in an UPDATE alike.
    void equalityWithParameters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: none
        QTest::newRow("accented capital typed") << "ÁNGEL"
                                                << "Ángel";
        QTest::newRow("accented small typed") << "ángel"
                                              << "Ángel";
        QTest::newRow("accent missing") << "Angel"
                                        << "";
        // The first accent is right and the second is not, so matching a single accented letter is
        // not enough.
        QTest::newRow("accent on another letter") << "Ángél"
                                                  << "";
        QTest::newRow("enye and accents") << "ÑANDÚ"
                                          << "ñandú";
        QTest::newRow("mixed") << "nÚÑez"
                               << "Núñez";
        QTest::newRow("enye is not n") << "Nunez"
                                       << "";
        QTest::newRow("plain letters") << "rex"
                                       << "REX";
        // A bound value is no SQL text, so its quote is not doubled as it would be in a literal.
        QTest::newRow("quote and accent") << "Ó'BRIEN"
                                          << "ó'Brien";
        // The trademark sign is not a letter with two cases. It must stay part of the value, or
        // this would match "REX".
        QTest::newRow("sign beyond Latin letters") << "REX\u2122"
                                                   << "";
        // Nine accented letters would give 2 to the 9th, or 512, spellings if each case were
        // listed, so this row covers values where such a list grows large.
        QTest::newRow("many accented letters") << "ÁÉÍÓÚÜÑÀÈ"
                                               << "áéíóúüñàè";
    }
    void equalityWithParameters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        dao::DatabasePtr db = dbtest::createSample(AppPath("iguales.mdb"));
        // The value is followed by another parameter in the SELECT, so positions must hold.
        // MoveLast comes before FindFirst to show that the search starts from the first record
        // wherever the cursor is. The updates change Sexo and not the names, so the second is
        // unaffected by the first: of eight pets, NOT must reach seven when one matches and eight
        // when none does.
        DBTRY({
            for (const char* name : {"REX", "bruno", "Ángel", "ñandú", "Núñez", "ó'Brien", "áéíóúüñàè", "Angela"})
                dbtest::addPet(db, QString::fromUtf8(name));
            dao::RecordsetPtr q = db->OpenRecordset("SELECT Mascotas FROM Pets WHERE Mascotas = ? AND IDPac > ?",
                                                    dao::dbOpenSnapshot, 0, {typed, 0});
            QCOMPARE(q->RecordCount(), found.isEmpty() ? 0 : 1);
            if (!found.isEmpty()) QCOMPARE(q->Value(0).toString(), found);

            dao::RecordsetPtr all = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            all->MoveLast();
            all->FindFirst("[Pets].[Mascotas] = ?", {typed});
            QCOMPARE(all->NoMatch(), found.isEmpty());
            if (!found.isEmpty()) QCOMPARE(all->Value("Mascotas").toString(), found);

            db->Execute("UPDATE Pets SET Sexo = 'M' WHERE (Mascotas = ?) OR IDPac = 0", dao::dbFailOnError, {typed});
            QCOMPARE(db->RecordsAffected(), found.isEmpty() ? 0LL : 1LL);
            db->Execute("UPDATE Pets SET Sexo = 'H' WHERE NOT Mascotas = ?", dao::dbFailOnError, {typed});
            QCOMPARE(db->RecordsAffected(), found.isEmpty() ? 8LL : 7LL);
        })
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it, as the last line does.
MIRVO_TEST_CLASS(JetSqlTest)
#include "tst_jetsql.moc"
