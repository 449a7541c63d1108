#include "support/MainFixture.h"

#include <QDir>

using namespace qlm;

namespace {

// Every input kept under fixtures/fuzz/document (seeds, and whatever the
// fuzzer once found crashing) loads without a crash, a hang or a leak.
class DocumentFuzzInputs : public qlm::test::MainFixture {};

TEST_F(DocumentFuzzInputs, EveryKeptInputLoads)
{
    const QDir dir(QStringLiteral(QLM_TEST_FIXTURES "/fuzz/document"));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo &fi : files) {
        SCOPED_TRACE(fi.fileName().toStdString());
        Dlg_Mail *doc = main->Document_Create(fi.absoluteFilePath(), false);
        ASSERT_NE(doc, nullptr);
        if (fi.fileName() == QLatin1String("seed-basic.qlm")) {
            EXPECT_EQ(doc->LB_AddrList.rowCount(), 2);
            EXPECT_EQ(doc->ED_Body.text(), "Ciao\rmondo");
            EXPECT_EQ(doc->Pop_BulkNum.currentText(), "10");
        }
        if (fi.fileName() == QLatin1String("seed-legacy.qlm")) {
            EXPECT_EQ(doc->ED_Subject.text(), QString::fromUtf8("Café"));
        }
        delete doc;
    }
}

} // namespace
