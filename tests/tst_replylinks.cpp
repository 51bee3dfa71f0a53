/*
 * Feeds single reply lines to the functions that find links and a leading login name, and compares
 * what they return with tables of expected text. FindReplyLinks gives the links of a line in
 * order, ReplyLinkAt must agree with it about single positions, and LeadingReplyName gives at most
 * one name. Qt Test runs links and leadingName once for each row of the _data slot of the same
 * name. Some lines pass through ReplyView::displayLine first, because links are sought in the text
 * as shown, not in the received bytes.
 */
#include "client/ReplyLinks.h"
#include "client/ReplyView.h"

#include <QTest>

// Where a reply line offers a link or a login name to follow.
class TestReplyLinks : public QObject
{
    Q_OBJECT

private slots:
    void links_data();
    void links();
    void leadingName_data();
    void leadingName();
};

using Texts = QList<QString>;

void TestReplyLinks::links_data()
{
    // The lists links and schemes run in parallel: entry i of one belongs to entry i of the other,
    // and both stay empty where no link may be found.
    QTest::addColumn<QString>("line");
    QTest::addColumn<Texts>("links");
    QTest::addColumn<QList<int>>("schemes");
    const auto F = int(ReplyLinkScheme::Finger);
    const auto G = int(ReplyLinkScheme::Gopher);
    const auto M = int(ReplyLinkScheme::Gemini);
    const auto H = int(ReplyLinkScheme::Http);
    const auto S = int(ReplyLinkScheme::Https);

    QTest::newRow("each scheme in a line")
        << QStringLiteral("finger://a.example/ann gopher://b.example/1 gemini://c.example/ "
                          "http://d.example/x https://e.example/y")
        << Texts {QStringLiteral("finger://a.example/ann"), QStringLiteral("gopher://b.example/1"),
               QStringLiteral("gemini://c.example/"), QStringLiteral("http://d.example/x"),
               QStringLiteral("https://e.example/y")}
        << QList<int> {F, G, M, H, S};
    QTest::newRow("finger: without slashes")
        << QStringLiteral("mail or finger:ann@host.example")
        << Texts {QStringLiteral("finger:ann@host.example")} << QList<int> {F};
    QTest::newRow("scheme in any case")
        << QStringLiteral("HTTPS://E.example/") << Texts {QStringLiteral("HTTPS://E.example/")}
        << QList<int> {S};
    QTest::newRow("at the start and the end of the line")
        << QStringLiteral("http://a.example") << Texts {QStringLiteral("http://a.example")}
        << QList<int> {H};
    // The full stop after x goes, and so do both the bracket and the comma after 1, since that
    // bracket was opened before the address began.
    QTest::newRow("trailing punctuation left off")
        << QStringLiteral("see http://a.example/x. Or (gopher://b.example/1), fine?")
        << Texts {QStringLiteral("http://a.example/x"), QStringLiteral("gopher://b.example/1")}
        << QList<int> {H, G};
    // Here the opening bracket lies inside the address, so its partner is part of the link;
    // compare the row above.
    QTest::newRow("bracket the address opened kept")
        << QStringLiteral("http://a.example/w_(x) end")
        << Texts {QStringLiteral("http://a.example/w_(x)")} << QList<int> {H};
    QTest::newRow("IPv6 literal in brackets")
        << QStringLiteral("finger://[::1]:7979/ann")
        << Texts {QStringLiteral("finger://[::1]:7979/ann")} << QList<int> {F};
    QTest::newRow("quotes and angle brackets end it")
        << QStringLiteral("<http://a.example/x>\"https://b.example/\"")
        << Texts {QStringLiteral("http://a.example/x"), QStringLiteral("https://b.example/")}
        << QList<int> {H, S};
    // displayLine turns the escape byte into ^[ and the encoded C1 character into \x9B, so the
    // link has to stop at the caret and at the backslash.
    QTest::newRow("a shown control character ends it")
        // As the reply area shows the bytes.
        << ReplyView::displayLine(
               ShortText("http://a.example/x\x1b[2J gopher://b.example/\xc2\x9b"))
        << Texts {QStringLiteral("http://a.example/x"), QStringLiteral("gopher://b.example/")}
        << QList<int> {H, G};
    // The override is shown as <U+202E> and the byte 0xFF as \xFF; both end the link, while the
    // letter U+0142 before the stray byte stays in it. The literal is split because exe would
    // otherwise be read as part of the hex escape.
    QTest::newRow("a shown bidirectional control or stray byte ends it")
        << ReplyView::displayLine(ShortText("http://a.example/\xe2\x80\xae"
                                            "exe.txt "
                                            "gopher://b.example/\xc5\x82\xff"))
        << Texts {QStringLiteral("http://a.example/"), QStringLiteral("gopher://b.example/\u0142")}
        << QList<int> {H, G};
    QTest::newRow("scheme continuing a word is none")
        << QStringLiteral("xhttp://a.example myfinger:ann@b") << Texts {} << QList<int> {};
    QTest::newRow("other schemes are none")
        << QStringLiteral("ftp://a.example file:///etc/passwd javascript:alert(1) mailto:a@b")
        << Texts {} << QList<int> {};
    QTest::newRow("no host is none")
        << QStringLiteral("http:// https:///path finger: finger://") << Texts {} << QList<int> {};
    // Decoded, %0d%0a is CR LF and would put root on a line of its own in the query.
    QTest::newRow("finger address with a line break is none")
        << QStringLiteral("finger://host/ann%0d%0aroot") << Texts {} << QList<int> {};
    QTest::newRow("heading with a colon is none")
        << QStringLiteral("Login: ann   Name: Ann") << Texts {} << QList<int> {};
}

void TestReplyLinks::links()
{
    QFETCH(QString, line);
    QFETCH(Texts, links);
    QFETCH(QList<int>, schemes);
    Texts found;
    QList<int> foundSchemes;
    for (const ReplyLink &link : FindReplyLinks(line)) {
        // Start and length must cut exactly the link's text out of the line, as they count in
        // characters of the shown line.
        QCOMPARE(line.mid(link.start, link.length), link.text);
        found << link.text;
        foundSchemes << int(link.scheme);
    }
    QCOMPARE(found, links);
    QCOMPARE(foundSchemes, schemes);
    // Every character of a link finds it, the one after it does not.
    for (const ReplyLink &link : FindReplyLinks(line)) {
        QCOMPARE(ReplyLinkAt(line, link.start)->text, link.text);
        QCOMPARE(ReplyLinkAt(line, link.end() - 1)->text, link.text);
        const std::optional<ReplyLink> after = ReplyLinkAt(line, link.end());
        QVERIFY(!after || after->start == link.end());
    }
}

void TestReplyLinks::leadingName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::addColumn<int>("start");
    QTest::newRow("user list row")
        << QStringLiteral("ann      Ann Smith   pts/0  1d") << QStringLiteral("ann") << 0;
    // Two blanks and a tab come before the name, so it starts at 3; dot, hyphen, underscore and
    // digit belong to it.
    QTest::newRow("indented") << QStringLiteral("  \tbob.j-r_2 x") << QStringLiteral("bob.j-r_2")
                              << 3;
    QTest::newRow("alone on its line") << QStringLiteral("carol") << QStringLiteral("carol") << 0;
    QTest::newRow("non-ASCII letters")
        << QStringLiteral("jörg  Jörg") << QStringLiteral("jörg") << 0;
    // The colon right after the word makes it a heading, so Login is not offered as a name.
    QTest::newRow("heading with colon") << QStringLiteral("Login: ann") << QString() << 0;
    QTest::newRow("address") << QStringLiteral("finger://host/ann") << QString() << 0;
    QTest::newRow("user@host") << QStringLiteral("ann@host  x") << QString() << 0;
    QTest::newRow("blank line") << QStringLiteral("   ") << QString() << 0;
    QTest::newRow("punctuation first") << QStringLiteral("*ann") << QString() << 0;
}

void TestReplyLinks::leadingName()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(int, start);
    const std::optional<ReplyName> found = LeadingReplyName(line);
    // An empty expected name stands for no result, and the start column of such a row is not
    // looked at.
    QCOMPARE(found.has_value(), !name.isEmpty());
    if (found) {
        QCOMPARE(found->text, name);
        QCOMPARE(found->start, start);
        // Whatever LeadingReplyName returns must also pass isReplyName, so that the two agree on
        // what a name may hold.
        QVERIFY(isReplyName(found->text));
    }
}

QTEST_GUILESS_MAIN(TestReplyLinks)
#include "tst_replylinks.moc"
