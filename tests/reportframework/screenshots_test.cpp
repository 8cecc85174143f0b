// Screenshots of the print-form base (with fields as a report window places them) and of the
// preview holding a generated report, written as PNG files under the build folder.

#include "fixture.h"

#include "controls/numedit.h"
#include "reportengine/viewer.h"
#include "reportframework/preview.h"
#include "reportframework/printform.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;

namespace {

class Screenshots : public WindowTest {};

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    return l;
}

TEST_F(Screenshots, PrintFormBase)
{
    TF_Print_Form5 form;
    label(&form, "Romaneio", 50, 73);
    auto* romaneio = new TNumEdit(&form);
    romaneio->SetDecimals(0);
    romaneio->SetValue(4711);
    romaneio->setGeometry(107, 70, 70, 21);
    label(&form, "Certificado nº:", 28, 98);
    auto* certificado = new QLineEdit("SIF 2025/0012", &form);
    certificado->setGeometry(107, 95, 166, 21);
    auto* sif = new QRadioButton("SIF", &form);
    sif->setGeometry(107, 125, 47, 17);
    sif->setChecked(true);
    auto* conferencia = new QRadioButton("Conferência", &form);
    conferencia->setGeometry(180, 125, 110, 17);
    showActive(&form);
    certificado->setFocus();
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(481, 199) * shot.devicePixelRatio());
    // The strip across the top is white; the client area below is the button face.
    EXPECT_EQ(QColor(shot.pixel(470, 3)), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(470, 100)), QColor(Qt::white));
    const QString path = screenshotDir() + "/print_form_base.png";
    ASSERT_TRUE(shot.save(path));
}

TEST_F(Screenshots, PreviewWithAGeneratedReport)
{
    auto rows = shippingRows(200);
    auto report = shippingReport(rows.get());
    TF_Preview preview;
    bool saved = false;
    whenModal([&](QWidget* modal) {
        if (modal != &preview || !preview.Executed())
            return false;
        for (int i = 0; i < 2000 && !preview.ppViewer1->generationComplete(); ++i)
            QTest::qWait(10);
        preview.SpeedButton5->Click(); // page 2, to show the page tracking
        QTest::qWait(50);
        const QImage shot = preview.grab().toImage();
        saved = shot.save(screenshotDir() + "/preview.png");
        preview.AdrockComboBox1->setCurrentIndex(1);
        emit preview.AdrockComboBox1->activated(1); // "Página Inteira"
        QTest::qWait(50);
        saved = saved && preview.grab().toImage().save(screenshotDir() + "/preview_whole_page.png");
        preview.B_Sair->Click();
        return true;
    });
    preview.Execute(report.get());
    EXPECT_TRUE(saved);
}

} // namespace
