// The "Curvas" tab: colour curves drawn by the user or chosen from two ready-made sets,
// shown over the working view while they are edited and applied to the picture written
// by a save.
//
// The curves act only on what is written, never on the working layer itself: the view
// then shows exactly what a save writes, and saving twice writes the same picture rather
// than the curves applied twice. They stay as they are after a save, so the user can go
// on adjusting them; loading another photo starts again from straight curves.

#include "tfeditphotos.h"

#include "editor/curves.h"
#include "editor/curveseditor.h"
#include "editor/editview.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vevez::editor {

namespace {

const QString kCurveFilter = QStringLiteral("Curve files (*.fcc)");

QString ChooseCurveFileWithDialog(QWidget* parent, bool save, const QString& folder)
{
    QFileDialog dialog(parent,
                       save ? QStringLiteral("Gravar curvas") : QStringLiteral("Ler curvas"),
                       folder, kCurveFilter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("fcc"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TFEditPhotos::buildCurves(QTabWidget* pages)
{
    if (!mServices.chooseCurveFile)
        mServices.chooseCurveFile = ChooseCurveFileWithDialog;

    TS_Curvas = new QWidget;
    TS_Curvas->setObjectName(QStringLiteral("TS_Curvas"));
    pages->addTab(TS_Curvas, QStringLiteral("Curvas"));
    auto* page = new QVBoxLayout(TS_Curvas);
    page->setContentsMargins(4, 4, 4, 4);
    auto* Panel20 = new QWidget;
    Panel20->setObjectName(QStringLiteral("Panel20"));
    auto* layout = new QVBoxLayout(Panel20);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    RGBCurves = new CurvesEditor;
    RGBCurves->setToolTip(QStringLiteral(
        "Clique na curva para acrescentar um ponto e arraste-o para o mover.\n"
        "Para retirar um ponto, arraste-o para fora ou clique nele com o botão direito."));
    layout->addWidget(RGBCurves);

    auto* channelRow = new QHBoxLayout;
    auto* Label7 = new QLabel(QStringLiteral("Canal activo"));
    Label7->setObjectName(QStringLiteral("Label7"));
    cbRGBCanais = new QComboBox;
    cbRGBCanais->setObjectName(QStringLiteral("cbRGBCanais"));
    cbRGBCanais->addItems(
        {QStringLiteral("RGB"), QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")});
    Label7->setBuddy(cbRGBCanais);
    channelRow->addWidget(Label7);
    channelRow->addWidget(cbRGBCanais, 1);
    layout->addLayout(channelRow);

    btCurves = new QPushButton(QStringLiteral("Opções"));
    btCurves->setObjectName(QStringLiteral("btCurves"));
    PMnuCanais = new QMenu(btCurves);
    PMnuCanais->setObjectName(QStringLiteral("PMnuCanais"));
    auto entry = [this](QMenu* menu, const char* name, const QString& caption,
                        void (TFEditPhotos::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    entry(PMnuCanais, "ReprCanaisbase1", QStringLiteral("Reiniciar canais"),
          &TFEditPhotos::ReprCanaisbase1Click);
    PMnuCanais->addSeparator();
    entry(PMnuCanais, "Ler1", QStringLiteral("Ler"), &TFEditPhotos::Ler1Click);
    entry(PMnuCanais, "Gravar1", QStringLiteral("Gravar"), &TFEditPhotos::Gravar1Click);
    PMnuCanais->addSeparator();
    QMenu* functions = PMnuCanais->addMenu(QStringLiteral("Funções matemáticas"));
    functions->setObjectName(QStringLiteral("Funesmatemticas1"));
    entry(functions, "Gamma1", QStringLiteral("Gamma"), &TFEditPhotos::Gamma1Click);
    entry(functions, "Linear1", QStringLiteral("Linear"), &TFEditPhotos::Linear1Click);
    btCurves->setMenu(PMnuCanais);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btCurves);
    layout->addLayout(buttonRow);

    page->addWidget(Panel20);
    page->addStretch();

    TimerCurves = new QTimer(this);
    TimerCurves->setObjectName(QStringLiteral("TimerCurves"));
    TimerCurves->setInterval(1);
    TimerCurves->setSingleShot(true);
    connect(TimerCurves, &QTimer::timeout, this, &TFEditPhotos::TimerCurvesTimer);
    mCurvesPreview = new CurvesPreview(IEViewEdit);

    connect(RGBCurves, &CurvesEditor::changeCurve, this, &TFEditPhotos::RGBCurvesChangeCurve);
    connect(cbRGBCanais, &QComboBox::currentIndexChanged, this, [this](int index) {
        RGBCurves->setChannel(CurveChannel(std::clamp(index, 0, kCurveCount - 1)));
    });
}

void TFEditPhotos::resetCurvesForPhoto()
{
    // Called with the loading guard set: straight curves for a new photo are no change.
    RGBCurves->setHistogramSource(mDoc->image());
    RGBCurves->resetCurves();
    cbRGBCanais->setCurrentIndex(0);
    TimerCurves->stop();
    mCurvesPreview->setLookups(RGBCurves->curves().lookups());
}

void TFEditPhotos::RGBCurvesChangeCurve()
{
    if (mLoading)
        return;
    mChanged = true;
    // A drag reports every step; the timer folds a burst into one redraw.
    TimerCurves->start();
}

void TFEditPhotos::TimerCurvesTimer()
{
    TimerCurves->stop();
    mCurvesPreview->setLookups(RGBCurves->curves().lookups());
}

QImage TFEditPhotos::curvedForSaving() const
{
    const QImage& picture = mDoc->image();
    const CurveLookups lookups = RGBCurves->curves().lookups();
    if (picture.isNull() || lookups.isIdentity())
        return picture;
    // The selection is marked over the photo (layer 0); the layer may lie elsewhere.
    QRect area;
    const QRect selection = IEViewEdit->selection();
    if (!selection.isEmpty()) {
        area = selection.translated(-mDoc->layer(mDoc->currentLayer()).position);
        if ((area & picture.rect()).isEmpty())
            return picture;
    }
    // Colour only: a layer's transparency is its own.
    return ApplyCurves(picture, lookups, area);
}

void TFEditPhotos::ReprCanaisbase1Click()
{
    RGBCurves->resetCurves();
}

void TFEditPhotos::Ler1Click()
{
    const QString folder =
        mCurveFolder.isEmpty() ? QFileInfo(currentFile()).absolutePath() : mCurveFolder;
    const QString path = mServices.chooseCurveFile(this, false, folder);
    if (path.isEmpty())
        return;
    mCurveFolder = QFileInfo(path).absolutePath();
    ColourCurves read = RGBCurves->curves();
    QString error;
    if (!ReadCurveFile(path, read, &error)) {
        reportError(error);
        return;
    }
    cbRGBCanais->setCurrentIndex(0);
    RGBCurves->setCurves(read);
}

void TFEditPhotos::Gravar1Click()
{
    const QString folder =
        mCurveFolder.isEmpty() ? QFileInfo(currentFile()).absolutePath() : mCurveFolder;
    QString path = mServices.chooseCurveFile(this, true, folder);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fcc");
    mCurveFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!WriteCurveFile(path, RGBCurves->curves(), &error))
        reportError(error);
}

void TFEditPhotos::Gamma1Click()
{
    RGBCurves->setFunctions(GammaFunctions());
}

void TFEditPhotos::Linear1Click()
{
    RGBCurves->setFunctions(LinearFunctions());
}

} // namespace vevez::editor
