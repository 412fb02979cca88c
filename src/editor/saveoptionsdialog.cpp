/*
 * Builds an options dialog for one save format and reads the edited values back into SaveSettings.
 * The constructor looks up the format by settings.formatIndex and creates only the controls that
 * its writer name calls for, so every other control pointer stays null. settings() copies the
 * stored settings and overwrites just the fields whose controls exist, and only once the dialog
 * was accepted. Call settings() after exec() has returned: before that, result() is not Accepted
 * and the input comes back unchanged.
 */
#include "saveoptionsdialog.h"

#include "editor/editorrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vevez::editor {

SaveOptionsDialog::SaveOptionsDialog(const SaveSettings& settings, QWidget* parent)
    : QDialog(parent), mSettings(settings)
{
    setObjectName(QStringLiteral("FSaveOptions"));
    // settings.formatIndex indexes SaveFormats() with no check here, so callers must pass one that
    // is in range.
    const SaveFormat& format = SaveFormats()[settings.formatIndex];
    setWindowTitle(QStringLiteral("Opções de gravação - %1").arg(QLatin1String(format.name)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The writer name is compared byte for byte, and any name not matched below gets only the
    // no-options label.
    const QByteArray writer(format.writer);
    if (writer == "jpeg") {
        edJpegQuality = new QSpinBox;
        edJpegQuality->setObjectName(QStringLiteral("edJpegQuality"));
        edJpegQuality->setRange(1, 100);
        // QSpinBox clamps a stored value to its range, so a stored quality of 0 shows as 1 and is
        // saved back as 1 on OK.
        edJpegQuality->setValue(settings.jpegQuality);
        form->addRow(QStringLiteral("Qualidade (1..100)"), edJpegQuality);
        cbProgressive = new QCheckBox(QStringLiteral("Progressivo"));
        cbProgressive->setChecked(settings.jpegProgressive);
        form->addRow(cbProgressive);
    } else if (writer == "tiff") {
        cbTiffCompression = new QComboBox;
        cbTiffCompression->setObjectName(QStringLiteral("cbTiffCompression"));
        cbTiffCompression->addItems({QStringLiteral("Nenhuma"), QStringLiteral("LZW")});
        // A stored value outside 0..1 shows as the nearest item (5 shows as LZW), and that clamped
        // index is what an accepted dialog saves.
        cbTiffCompression->setCurrentIndex(std::clamp(settings.tiffCompression, 0, 1));
        form->addRow(QStringLiteral("Compressão"), cbTiffCompression);
    } else if (writer == "png") {
        edPngCompression = new QSpinBox;
        edPngCompression->setObjectName(QStringLiteral("edPngCompression"));
        edPngCompression->setRange(0, 9);
        edPngCompression->setValue(settings.pngCompression);
        form->addRow(QStringLiteral("Compressão (0..9)"), edPngCompression);
    } else if (writer == "webp") {
        edWebpQuality = new QSpinBox;
        edWebpQuality->setObjectName(QStringLiteral("edWebpQuality"));
        edWebpQuality->setRange(1, 100);
        edWebpQuality->setValue(settings.webpQuality);
        form->addRow(QStringLiteral("Qualidade (1..100, 100 sem perdas)"), edWebpQuality);
    } else if (writer == "tga") {
        cbTgaRle = new QCheckBox(QStringLiteral("Compressão RLE (nem todos os programas a lêem)"));
        cbTgaRle->setObjectName(QStringLiteral("cbTgaRle"));
        cbTgaRle->setChecked(settings.tgaRle);
        form->addRow(cbTgaRle);
    } else if (writer == "jp2" || writer == "j2k") {
        edJpeg2000Rate = new QSpinBox;
        edJpeg2000Rate->setObjectName(QStringLiteral("edJpeg2000Rate"));
        edJpeg2000Rate->setRange(1, 200);
        edJpeg2000Rate->setValue(settings.jpeg2000Rate);
        form->addRow(QStringLiteral("Taxa de compressão (1 = sem perdas)"), edJpeg2000Rate);
    } else {
        form->addRow(new QLabel(QStringLiteral("Este formato não tem opções.")));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SaveSettings SaveOptionsDialog::settings() const
{
    SaveSettings s = mSettings;
    // Any result other than Accepted returns the input untouched, including for a dialog that was
    // never run.
    if (result() != QDialog::Accepted)
        return s;
    // The null checks pick out the controls this format created, and every other field of s keeps
    // the caller's value.
    if (edJpegQuality)
        s.jpegQuality = edJpegQuality->value();
    if (cbProgressive)
        s.jpegProgressive = cbProgressive->isChecked();
    if (cbTiffCompression)
        s.tiffCompression = cbTiffCompression->currentIndex();
    if (edPngCompression)
        s.pngCompression = edPngCompression->value();
    if (edWebpQuality)
        s.webpQuality = edWebpQuality->value();
    if (cbTgaRle)
        s.tgaRle = cbTgaRle->isChecked();
    if (edJpeg2000Rate)
        s.jpeg2000Rate = edJpeg2000Rate->value();
    return s;
}

} // namespace vevez::editor
