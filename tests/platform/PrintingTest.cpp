// The page setup's text form and the plain-text print-out, read back from
// the PDF it makes.
#include "platform/Printing.h"
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qlm;
using namespace qlm::test;

namespace {

// Each case turns a layout into its text form and back, then compares the full page rectangle, the
// orientation, the margins in points and the printer name. The second loop feeds text that cannot
// be read, including one with a negative size and an oversized margin, and every such text must
// give A4 with 18-point margins.
TEST(PageSetup, SurvivesItsTextFormAndFallsBackToTheDefaults)
{
    struct Case {
        const char *what;
        QPageSize size;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        QString printer;
    };
    const Case cases[] = {
        {"A4 portrait", QPageSize(QPageSize::A4), QPageLayout::Portrait, {18, 18, 18, 18}, ""},
        {"Letter landscape", QPageSize(QPageSize::Letter), QPageLayout::Landscape, {36, 20, 10, 50}, "Ufficio"},
        {"a size of its own", QPageSize(QSizeF(300, 500), QPageSize::Point, "Busta"), QPageLayout::Portrait,
         {5, 5, 5, 5}, ""},
    };
    for (const Case &c : cases) {
        // The margins are given in points, the same unit they are read back in, so the comparison
        // does not depend on a unit conversion.
        const PageSetup setup{QPageLayout(c.size, c.orientation, c.margins, QPageLayout::Point), c.printer};
        const PageSetup back = PageSetup::fromString(setup.toString());
        EXPECT_EQ(back.layout.fullRectPoints(), setup.layout.fullRectPoints()) << c.what;
        EXPECT_EQ(back.layout.orientation(), c.orientation) << c.what;
        EXPECT_EQ(back.layout.margins(QPageLayout::Point), c.margins) << c.what;
        EXPECT_EQ(back.printer, c.printer) << c.what;
    }
    for (const char *text : {"", "garbage", "paper=Nothing;size=-1x0;margins=9999,1,1,1"}) {
        const PageSetup back = PageSetup::fromString(QString::fromUtf8(text));
        EXPECT_EQ(back.layout.pageSize().id(), QPageSize::A4) << text;
        EXPECT_EQ(back.layout.margins(QPageLayout::Point), QMarginsF(18, 18, 18, 18)) << text;
    }
}

// The import-error report's layout: the title over the first page, the two
// cells of each line side by side, a numbered footer under every page.
TEST(PlainTextPrintOut, LinesBecomeRowsOnNumberedPages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("errori.pdf");
    QString text;
    // Sixty tab-separated lines, each ended by a carriage return, are more than one page holds, so
    // the print-out runs onto a second page; the test expects exactly two.
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("utente%1@esempio\tDifettoso\r").arg(i);
    PrintTarget target = pdfPrintTarget(pdf, QString());
    // The count returned here must match the pages later read back from the PDF.
    EXPECT_EQ(Printing::printPlainText(target, "Errori", text), 2);
    target.device.reset(); // the file is complete once its writer goes

    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    // The title is looked for on the first page and must be absent from the second.
    EXPECT_TRUE(pages[0].contains("Errori"));
    EXPECT_FALSE(pages[1].contains("Errori")) << "the band is on the first page only";
    EXPECT_TRUE(pages[0].contains(QRegularExpression("utente1@esempio +Difettoso")));
    EXPECT_TRUE(pages[1].contains(QRegularExpression("utente60@esempio +Difettoso")));
    EXPECT_TRUE(pages[0].contains("- Pagina 1 -"));
    EXPECT_TRUE(pages[1].contains("- Pagina 2 -"));
    // Each address must appear on one of the two pages followed by a space, so "utente1@esempio "
    // cannot be matched inside "utente10@esempio" and no line is lost between pages.
    for (int i = 1; i <= 60; ++i) {
        EXPECT_TRUE((pages[0] + pages[1]).contains(QStringLiteral("utente%1@esempio ").arg(i))) << i;
    }
}

} // namespace
