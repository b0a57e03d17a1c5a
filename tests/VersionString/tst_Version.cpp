/*
 * Pins down how Version parses, prints and compares version text. Text goes through the
 * constructor, which either yields a value with readable parts and a canonical spelling or throws
 * InvalidVersion. Most tests are table driven: a data slot fills rows and the slot of the same
 * name runs once per row. Canonical text and equality are checked separately, because versions
 * such as 1.0 and 1.0.0 print differently yet compare equal. The last test applies these rules to
 * the choice of whether an update is newer.
 */
#include "VersionString/InvalidVersion.h"
#include "VersionString/Version.h"

#include <QtTest>

// Qt Test finds the private slots through the meta-object and pairs a slot with its rows by the
// _data suffix, so both names must change together.
class TestVersion : public QObject {
    Q_OBJECT

  private slots:
    void canonicalText_data();
    void canonicalText();
    void parts_data();
    void parts();
    void equalDespiteSpelling_data();
    void equalDespiteSpelling();
    void orderingChain_data();
    void orderingChain();
    void invalidText_data();
    void invalidText();
    void invalidMessageNamesText();
    void numbersOfAnyLength_data();
    void numbersOfAnyLength();
    void largeNumbersCompareByValue();
    void nonAsciiIsRefused_data();
    void nonAsciiIsRefused();
    void updateCheckDecisions();
};

void TestVersion::canonicalText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("plain") << "1.0.0"
                           << "1.0.0";
    QTest::newRow("single number") << "7"
                                   << "7";
    // Printing keeps the zeros that comparison ignores; equalDespiteSpelling covers the other half
    // of this rule.
    QTest::newRow("trailing zeros kept in text") << "1.0"
                                                 << "1.0";
    QTest::newRow("leading zeros dropped") << "01.002.0"
                                           << "1.2.0";
    QTest::newRow("leading v") << "v1.1.0"
                               << "1.1.0";
    QTest::newRow("upper V and whitespace") << "  V2.0\n"
                                            << "2.0";
    QTest::newRow("epoch") << "1!2.0"
                           << "1!2.0";
    // Zero is the default epoch, so writing it out changes neither the value nor the canonical
    // text.
    QTest::newRow("zero epoch omitted") << "0!2.0"
                                        << "2.0";
    QTest::newRow("rc upper with hyphen") << "1.0.0-RC1"
                                          << "1.0.0rc1";
    QTest::newRow("beta dotted number") << "1.0-beta.2"
                                        << "1.0b2";
    QTest::newRow("alpha underscore") << "1.0_alpha_3"
                                      << "1.0a3";
    QTest::newRow("c is rc") << "1.0c4"
                             << "1.0rc4";
    QTest::newRow("pre is rc") << "1.0.pre2"
                               << "1.0rc2";
    QTest::newRow("preview is rc") << "1.0preview"
                                   << "1.0rc0";
    // A tag with no number counts as number 0, and the canonical form spells that zero out.
    QTest::newRow("implicit pre number") << "1.1.0b"
                                         << "1.1.0b0";
    // The separator after a tag is accepted even when no number follows, unlike the dot in "1.0."
    // that invalidText refuses.
    QTest::newRow("dangling separator after tag") << "1.0a."
                                                  << "1.0a0";
    QTest::newRow("post") << "1.0.post1"
                          << "1.0.post1";
    // A hyphen directly followed by a number is a short form of post; with no number after it, as
    // in "1.0-", the text is invalid.
    QTest::newRow("post hyphen number") << "1.0-1"
                                        << "1.0.post1";
    QTest::newRow("rev") << "1.0rev2"
                         << "1.0.post2";
    QTest::newRow("r implicit number") << "1.0-r"
                                       << "1.0.post0";
    // The pre tag has no number of its own, so it becomes a0 and the 1 belongs to post.
    QTest::newRow("post right after tag") << "1.0apost1"
                                          << "1.0a0.post1";
    QTest::newRow("dev") << "1.0.dev1"
                         << "1.0.dev1";
    QTest::newRow("dev implicit number") << "1.0-DEV"
                                         << "1.0.dev0";
    QTest::newRow("post then dev") << "1.0.post0.dev1"
                                   << "1.0.post0.dev1";
    // Every part at once: the v goes, epoch 2 stays, RC.4 becomes rc4, _post-5 becomes .post5,
    // .dev_6 becomes .dev6, and the local part is lower-cased with its hyphen and underscore
    // turned into dots.
    QTest::newRow("everything") << "v2!1.2.3-RC.4_post-5.dev_6+Ubuntu-1_X"
                                << "2!1.2.3rc4.post5.dev6+ubuntu.1.x";
    QTest::newRow("local") << "1.0+ubuntu.1"
                           << "1.0+ubuntu.1";
    QTest::newRow("local separators") << "1.0+ABC_1-def"
                                      << "1.0+abc.1.def";
}

void TestVersion::canonicalText() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const Version v(text);
    QCOMPARE(v.toString(), canonical);
    // The canonical text reads back as the same value and the same text.
    QCOMPARE(Version(canonical).toString(), canonical);
    // Equality is checked as well as text, since a value that prints correctly could still have
    // been parsed into different parts.
    QVERIFY(Version(canonical) == v);
}

void TestVersion::parts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("epoch");
    QTest::addColumn<QList<int>>("release");
    QTest::addColumn<QString>("preTag");
    QTest::addColumn<int>("preNumber");
    QTest::addColumn<int>("post");
    QTest::addColumn<int>("dev");
    QTest::addColumn<QString>("local");

    // -1 stands for an absent part.
    QTest::newRow("release") << "1.2.3" << 0 << QList<int>{1, 2, 3} << "" << -1 << -1 << -1 << "";
    QTest::newRow("full") << "3!4.5b6.post7.dev8+l.9" << 3 << QList<int>{4, 5} << "b" << 6 << 7 << 8 << "l.9";
    // Tags written without numbers must read as 0, not as absent, which is why the expected values
    // are 0 rather than -1.
    QTest::newRow("implicit zeros") << "1a.post.dev" << 0 << QList<int>{1} << "a" << 0 << 0 << 0 << "";
}

void TestVersion::parts() {
    QFETCH(QString, text);
    QFETCH(int, epoch);
    QFETCH(QList<int>, release);
    QFETCH(QString, preTag);
    QFETCH(int, preNumber);
    QFETCH(int, post);
    QFETCH(int, dev);
    QFETCH(QString, local);

    // -1 for an absent number.
    auto number = [](const std::optional<VersionNumber> &n) {
        return n ? QString(n->toString()) : QStringLiteral("-1");
    };
    // Expected ints are turned into decimal text because a VersionNumber can be larger than any
    // int; both sides are then compared as strings.
    auto text_of = [](int n) { return QString::number(n); };
    const Version v(text);
    QCOMPARE(v.epoch().toString(), text_of(epoch));
    QStringList releaseTexts, expectedTexts;
    for (const VersionNumber &n : v.release())
        releaseTexts << n.toString();
    for (int n : release)
        expectedTexts << text_of(n);
    QCOMPARE(releaseTexts, expectedTexts);
    // A preNumber of -1 also says that no pre part is expected; preTag is then not looked at.
    QCOMPARE(v.pre().has_value(), preNumber >= 0);
    if (v.pre()) {
        QCOMPARE(v.pre()->first, preTag);
        QCOMPARE(v.pre()->second.toString(), text_of(preNumber));
    }
    QCOMPARE(number(v.post()), text_of(post));
    QCOMPARE(number(v.dev()), text_of(dev));
    QCOMPARE(v.local(), local);
    // QList::value returns 0 past the end, so for "1a.post.dev" the expected major, minor and
    // micro are 1, 0 and 0.
    QCOMPARE(v.major().toString(), text_of(release.value(0)));
    QCOMPARE(v.minor().toString(), text_of(release.value(1)));
    QCOMPARE(v.micro().toString(), text_of(release.value(2)));
    // A dev part alone is enough to make a version a prerelease, even without an a, b or rc tag.
    QCOMPARE(v.isPrerelease(), preNumber >= 0 || dev >= 0);
    QCOMPARE(v.isPostrelease(), post >= 0);
    QCOMPARE(v.isDevrelease(), dev >= 0);
}

void TestVersion::equalDespiteSpelling_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("one trailing zero") << "1.0"
                                       << "1.0.0";
    QTest::newRow("many trailing zeros") << "1"
                                         << "1.0.0.0.0";
    // The zeros to ignore are those ending the release numbers, even when a tag follows them in
    // the text.
    QTest::newRow("trailing zeros before tag") << "1.0rc1"
                                               << "1.0.0-RC1";
    QTest::newRow("explicit zero epoch") << "0!1.2"
                                         << "1.2";
    QTest::newRow("alpha spelling") << "2.0alpha1"
                                    << "2.0a1";
    QTest::newRow("implicit post number") << "1.0.post"
                                          << "1.0-r0";
    QTest::newRow("local case and separators") << "1.0+Abc-1"
                                               << "1.0+abc.1";
    // A local segment made of digits is compared as a number, so its leading zero does not matter.
    QTest::newRow("local numeric by value") << "1.0+01"
                                            << "1.0+1";
}

void TestVersion::equalDespiteSpelling() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    const Version x(a), y(b);
    QVERIFY(x == y);
    // The equality, three-way and less-than operators must agree, or sorting and equality checks
    // could give different answers for the same pair.
    QVERIFY((x <=> y) == 0);
    QVERIFY(!(x < y) && !(y < x));
}

void TestVersion::orderingChain_data() {
    QTest::addColumn<QStringList>("chain");

    // Each row lists versions in strictly rising order. Here 0.10 follows 0.9.1 because 10 is
    // larger than 9 as a number, although it sorts lower as text.
    QTest::newRow("release numbers") << QStringList{"0.9",   "0.9.1", "0.10", "1.0",
                                                    "1.0.1", "1.1",   "2",    "10.0"};
    // A dev part on the bare release sorts below its pre-releases, so 1.0.dev5 comes before
    // 1.0a0.dev0. Attached to a pre or post part, dev sorts just below that part instead:
    // 1.0.post0.dev0 lies between 1.0 and 1.0.post0.
    QTest::newRow("dev pre release post")
        << QStringList{"1.0.dev0",    "1.0.dev5",       "1.0a0.dev0", "1.0a0",     "1.0a0.post0.dev0",
                       "1.0a0.post0", "1.0a1",          "1.0b0",      "1.0rc0",    "1.0rc1",
                       "1.0",         "1.0.post0.dev0", "1.0.post0",  "1.0.post1", "1.0.1.dev0"};
    QTest::newRow("rc dev before rc") << QStringList{"1.0rc1.dev2", "1.0rc1", "1.0rc1.post1"};
    // The epoch is compared first, so 1!0.1 outranks 2024.1 despite its small release number.
    QTest::newRow("epoch beats release") << QStringList{"2024.1", "1!0.1", "1!0.2", "2!0.0.dev0"};
    // Local segments are compared one by one: words sort below numbers (abd before 0), numbers go
    // by value (2 before 10), and a longer list wins when the shared segments are equal. Any local
    // part here still sorts below 1.0.post0.
    QTest::newRow("local after public")
        << QStringList{"1.0",   "1.0+abc", "1.0+abc.2", "1.0+abd",  "1.0+0",
                       "1.0+2", "1.0+10",  "1.0+10.a",  "1.0+10.1", "1.0.post0"};
    // Twenty nines against a 21-digit number: comparing digit by digit as text would put them the
    // wrong way round.
    QTest::newRow("long local numbers") << QStringList{"1+99999999999999999999", "1+100000000000000000000"};
    QTest::newRow("pre numbers by value") << QStringList{"1.0a2", "1.0a10", "1.0b1"};
}

void TestVersion::orderingChain() {
    QFETCH(QStringList, chain);
    QList<Version> versions;
    for (const QString &text : chain)
        versions << Version(text);
    // Every pair, not only neighbours, so an inconsistent comparison shows.
    for (qsizetype i = 0; i < versions.size(); ++i) {
        // Includes i == j, so a version is also compared with itself. The eight release numbers
        // give 64 comparisons.
        for (qsizetype j = 0; j < versions.size(); ++j) {
            // Positions stand in for the expected order, so a row must not hold two equal versions
            // such as 1.0 and 1.0.0.
            const auto expected = i <=> j;
            if ((versions[i] <=> versions[j]) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 vs %2 out of order").arg(chain[i], chain[j])));
            QCOMPARE(versions[i] == versions[j], i == j);
        }
    }
}

void TestVersion::invalidText_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("word") << "abc";
    QTest::newRow("only v") << "v";
    QTest::newRow("two v") << "vv1.0";
    QTest::newRow("leading dot") << ".1";
    QTest::newRow("trailing dot") << "1.0.";
    QTest::newRow("double dot") << "1..0";
    QTest::newRow("unknown tag") << "1.0gamma1";
    QTest::newRow("tag without release") << "rc1";
    QTest::newRow("pre twice") << "1.0a1b2";
    // Parts have a fixed order of pre, post, dev and local, so post after dev is refused instead
    // of being rearranged.
    QTest::newRow("tags out of order") << "1.0.dev1.post1";
    // "pre" alone is a valid tag, but the v left over after it must make the whole text invalid.
    QTest::newRow("prefix of a tag") << "1.0prev";
    QTest::newRow("hyphen without number") << "1.0-";
    QTest::newRow("empty epoch") << "!1.0";
    QTest::newRow("empty local") << "1.0+";
    QTest::newRow("empty local segment") << "1.0+a..b";
    QTest::newRow("local bad character") << "1.0+a/b";
    // Whitespace is accepted around the text, as canonicalText shows, but not inside it.
    QTest::newRow("inner space") << "1. 0";
    QTest::newRow("v after whitespace") << "v 1.0";
    // The first hyphen and number could be read as post 1, but the second pair has no place, so
    // the text fails. updateCheckDecisions replaces the hyphens with dots before parsing such
    // text.
    QTest::newRow("hyphenated release") << "1-1-0";
    // This is the Arabic-Indic digit three, which Unicode-aware digit tests such as QChar::isDigit
    // accept.
    QTest::newRow("non-ascii digit") << QString::fromUtf8("1.\u0663");
}

void TestVersion::invalidText() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(InvalidVersion, Version{text});
}

void TestVersion::invalidMessageNamesText() {
    try {
        Version v(QStringLiteral("abc"));
        QFAIL("no error raised");
    } catch (const ValueError &e) {
        QCOMPARE(e.kind(), QStringLiteral("InvalidVersion"));
        QCOMPARE(e.message(), QStringLiteral("Invalid version: 'abc'"));
    }
}

void TestVersion::numbersOfAnyLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("date stamp") << "1.20231015120000"
                                << "1.20231015120000";
    // Thirty digits fit no built-in integer type, so the number must survive parsing and printing
    // without being cut or rounded.
    QTest::newRow("beyond 64 bits") << "1.0.post123456789012345678901234567890"
                                    << "1.0.post123456789012345678901234567890";
    QTest::newRow("epoch") << "99999999999!1.0"
                           << "99999999999!1.0";
    // These are 2 to the power 32 and 2 to the power 64, each one more than an unsigned integer of
    // that width can hold.
    QTest::newRow("pre and dev") << "1.0rc4294967296.dev18446744073709551616"
                                 << "1.0rc4294967296.dev18446744073709551616";
    // Leading zeros go from every number: 007 becomes 7, the long run ending in 1 becomes 1, and
    // a00 becomes a0.
    QTest::newRow("leading zeros") << "007.0000000000000000000000001a00"
                                   << "7.1a0";
    QTest::newRow("numeric local segment") << "1.0+01"
                                           << "1.0+1";
    // Zeros are dropped from the all-digit segment 007, but x01 contains a letter, so it stays as
    // written.
    QTest::newRow("mixed local segments") << "1.0+ubuntu.007.x01"
                                          << "1.0+ubuntu.7.x01";
}

void TestVersion::numbersOfAnyLength() {
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    const Version v(text);
    QCOMPARE(v.toString(), canonical);
    QCOMPARE(Version(canonical), v);
}

void TestVersion::largeNumbersCompareByValue() {
    auto v = [](const char *text) { return Version(QString::fromLatin1(text)); };
    // The two values sit on either side of the signed 32-bit limit, where a wrapped number would
    // turn negative and reverse the order.
    QVERIFY(v("1.2147483648") > v("1.2147483647"));
    QVERIFY(v("1.20231015120000") < v("1.20231015120001"));
    // A longer number is larger, whatever its first digits.
    QVERIFY(v("1.100000000000000000000") > v("1.99999999999999999999"));
    QVERIFY(v("1.0.post18446744073709551616") > v("1.0.post18446744073709551615"));
    // The epochs differ by one beyond the 32-bit range and decide the result, although the smaller
    // one has the larger release.
    QVERIFY(v("4294967296!1.0") > v("4294967295!99.0"));
    QVERIFY(v("1.0rc10000000000000000000") > v("1.0rc9999999999999999999"));
    // Length may decide between numbers only after leading zeros are removed; otherwise this long
    // spelling of 2 would beat the plain one.
    QCOMPARE(v("1.000000000000000000000000000000002"), v("1.2"));
    QVERIFY(v("1.0+100000000000000000000") > v("1.0+99999999999999999999"));
    QCOMPARE(v("1.0+01"), v("1.0+1"));
}

void TestVersion::nonAsciiIsRefused_data() {
    QTest::addColumn<QString>("text");
    // The Kelvin sign lower-cases to an ordinary k, so lower-casing the text before checking its
    // characters would let it through.
    QTest::newRow("Kelvin sign in local") << QString::fromUtf8("1.0+\u212A");
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("1.\u0663");
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\uFF11.0");
    // The dotless i upper-cases to a plain I, so this letter too can look like ASCII after a
    // change of case.
    QTest::newRow("dotless i in rc") << QString::fromUtf8("1.0rc\u0131");
}

void TestVersion::nonAsciiIsRefused() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(InvalidVersion, Version{text});
}

// The update check offers a version when it is newer and its canonical text has no "b".
void TestVersion::updateCheckDecisions() {
    const Version running(QStringLiteral("1.0.0"));
    const Version beta(QStringLiteral("1.1.0b1"));
    QVERIFY(beta > running);
    // The beta is newer, yet the b in its canonical text keeps it from being offered. Long
    // spellings such as "beta" shorten to b as well, so the check must use toString().
    QVERIFY(beta.toString().contains(u'b'));
    const Version rc(QStringLiteral("1.1.0rc1"));
    QVERIFY(rc > running);
    // An rc has no b in its canonical form, so it passes the same check and would be offered.
    QCOMPARE(rc.toString(), QStringLiteral("1.1.0rc1"));
    // 1.0 equals the running 1.0.0, so a shorter spelling of the same release must not count as an
    // update.
    QVERIFY(!(Version(QStringLiteral("1.0")) > running));
    QVERIFY(Version(QStringLiteral("1.0")) == running);
    QVERIFY(Version(QStringLiteral("1.1.0")) ==
            Version(QString(QStringLiteral("1-1-0")).replace(u'-', u'.')));
    // A dev build of the running release sorts below it, so it is not newer either.
    QVERIFY(Version(QStringLiteral("1.0.0.dev1")) < running);
}

// Version needs no window system, so the test runs with a core application object instead of a GUI
// one.
QTEST_GUILESS_MAIN(TestVersion)
#include "tst_Version.moc"
