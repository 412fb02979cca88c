/*
 * PreviewEffects is a fixed table of effects, each with a name, a strength range, a starting
 * strength and a function that turns the strength into a call of the image operations.
 * EffectsDialog lists the table's names in order, and choosing a row loads that entry's range into
 * the slider and redraws the preview. The preview runs the chosen entry on a copy reduced to fit
 * 320x320, beside the unchanged copy. apply runs the same entry with the current slider value on
 * whatever picture is passed, so the caller can use it on the full picture after the dialog is
 * accepted.
 */
#include "effectsdialog.h"

#include "editor/imageops.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

namespace vevez::editor {

const QList<Effect>& PreviewEffects()
{
    // Built once on the first call; the dialog indexes this list by list row, so its order is the
    // list's order. Strengths are scaled per entry: contrast 30 gives amount 0.3, and gamma 150
    // gives 1.5, with a minimum of 10 keeping gamma at 0.1 or more. Entries with bounds 0, 0
    // ignore the strength.
    static const QList<Effect> kEffects{
        {QStringLiteral("Contraste"), 1, 100, 30,
         [](const QImage& i, int s) { return Contrast(i, s / 100.0); }},
        {QStringLiteral("Luminosidade"), 1, 100, 30,
         [](const QImage& i, int s) { return AdjustLumSat(i, 0.0, s / 100.0); }},
        {QStringLiteral("Saturação"), 1, 100, 30,
         [](const QImage& i, int s) { return AdjustLumSat(i, s / 100.0, 0.0); }},
        {QStringLiteral("Correcção Gamma"), 10, 300, 150,
         [](const QImage& i, int s) { return *GammaCorrect(i, s / 100.0, {}); }},
        {QStringLiteral("Nitidez"), 1, 100, 40,
         [](const QImage& i, int s) { return AutoSharp(i, s, 0.0); }},
        {QStringLiteral("Realce automático (1)"), 0, 90, 20,
         [](const QImage& i, int s) { return AutoImageEnhance1(i, 60, s, 25, 2); }},
        {QStringLiteral("Realce automático (2)"), 4, 250, 200,
         [](const QImage& i, int s) { return AutoImageEnhance2(i, 3, 2, 1.8, s, true); }},
        {QStringLiteral("\"Gray world\""), 0, 0, 0,
         [](const QImage& i, int) { return WhiteBalanceGrayWorld(i); }},
        {QStringLiteral("Brancos automáticos"), 0, 0, 0,
         [](const QImage& i, int) { return WhiteBalanceAutoWhite(i); }},
        {QStringLiteral("Ganho \"offset\""), 0, 0, 0,
         [](const QImage& i, int) { return AdjustGainOffset(i); }},
        {QStringLiteral("Equalizar histograma"), 0, 0, 0,
         [](const QImage& i, int) {
             // Each channel is equalised onto its full 0..255 range.
             return HistEqualize(i, QColor(0, 0, 0), QColor(255, 255, 255));
         }},
        {QStringLiteral("Negativo"), 0, 0, 0, [](const QImage& i, int) { return Negative(i); }},
        {QStringLiteral("Escala de cinzentos"), 0, 0, 0,
         [](const QImage& i, int) { return ConvertToGray(i); }},
        {QStringLiteral("Preto/Branco \"Threshold\""), 0, 255, 128,
         [](const QImage& i, int s) { return *ConvertToBWThreshold(i, s); }},
        {QStringLiteral("Preto/Branco \"Floyd-Steinberg\""), 0, 0, 0,
         [](const QImage& i, int) { return ConvertToBWFloydSteinberg(i); }},
        {QStringLiteral("Contornos (Shen-Castan)"), 50, 99, 99,
         [](const QImage& i, int s) {
             // Strength 50..99 becomes the ratio 0.50..0.99; smoothing 0.9, a 7-pixel window, no
             // thinning passes and hysteresis are fixed.
             return *EdgeDetectShenCastan(i, s / 100.0, 0.9, 7, 0, true);
         }},
        {QStringLiteral("N cores"), 2, 256, 16,
         [](const QImage& i, int s) { return ConvertToColours(i, s, ColourDither::Ordered); }},
    };
    return kEffects;
}

EffectsDialog::EffectsDialog(const QImage& picture, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEffects"));
    setWindowTitle(QStringLiteral("Filtros (Pré-visualizar)"));
    setSizeGripEnabled(true);
    resize(760, 420);
    // A 1600x1200 photo becomes 320x240; pictures already within 320 on both sides are used as
    // they are. Every preview is computed on this copy.
    mSmall = picture.width() > 320 || picture.height() > 320
                 ? picture.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 : picture;
    auto* grid = new QGridLayout(this);
    lbEffects = new QListWidget;
    lbEffects->setObjectName(QStringLiteral("lbEffects"));
    // Added in table order, so a row number is also the index into PreviewEffects().
    for (const Effect& effect : PreviewEffects())
        lbEffects->addItem(effect.name);
    // The list spans grid rows 0 to 2 in column 0, beside the two pictures and the strength row.
    grid->addWidget(lbEffects, 0, 0, 3, 1);
    mBefore = new QLabel;
    mAfter = new QLabel;
    for (QLabel* l : {mBefore, mAfter}) {
        l->setMinimumSize(240, 240);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: black;"));
    }
    mBefore->setPixmap(QPixmap::fromImage(mSmall));
    grid->addWidget(new QLabel(QStringLiteral("Original")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Resultado")), 0, 2);
    grid->addWidget(mBefore, 1, 1);
    grid->addWidget(mAfter, 1, 2);
    tbStrength = new QSlider(Qt::Horizontal);
    tbStrength->setObjectName(QStringLiteral("tbStrength"));
    mStrengthText = new QLabel;
    auto* strengthRow = new QHBoxLayout;
    strengthRow->addWidget(new QLabel(QStringLiteral("Intensidade")));
    strengthRow->addWidget(tbStrength, 1);
    strengthRow->addWidget(mStrengthText);
    grid->addLayout(strengthRow, 2, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aplicar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    grid->addWidget(buttons, 3, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lbEffects, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        const Effect& effect = PreviewEffects()[row];
        // setRange and setValue could each emit valueChanged and redraw with a half-set slider;
        // blocked here, the preview is redrawn once by the call below.
        const QSignalBlocker block(tbStrength);
        tbStrength->setRange(effect.minimum, effect.maximum);
        tbStrength->setValue(effect.initial);
        // Entries with equal bounds disable the slider, and refresh then shows no number beside
        // it.
        tbStrength->setEnabled(effect.minimum != effect.maximum);
        refresh();
    });
    connect(tbStrength, &QSlider::valueChanged, this, [this] { refresh(); });
    // Moving from no row to row 0 emits currentRowChanged, which sets up the slider and draws the
    // first preview.
    lbEffects->setCurrentRow(0);
}

bool EffectsDialog::hasEffect() const
{
    // The current row is -1 when no effect is selected, and apply then returns the picture
    // unchanged.
    return lbEffects->currentRow() >= 0;
}

QImage EffectsDialog::apply(const QImage& picture) const
{
    if (!hasEffect())
        return picture;
    // The same entry and slider value as the preview, so the result matches what was shown, at
    // full size.
    return PreviewEffects()[lbEffects->currentRow()].apply(picture, tbStrength->value());
}

void EffectsDialog::refresh()
{
    // A disabled slider shows no number, because its value means nothing for that effect.
    mStrengthText->setText(tbStrength->isEnabled() ? QString::number(tbStrength->value())
                                                   : QString());
    // Kept so preview() returns the last result shown.
    mPreview = apply(mSmall);
    mAfter->setPixmap(QPixmap::fromImage(mPreview));
}

} // namespace vevez::editor
