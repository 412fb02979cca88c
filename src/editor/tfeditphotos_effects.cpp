// The "Efeitos" bar and menu of the editor: each command reads its fields by the rules of
// its kind, runs its operation on the current layer and records the change.

#include "tfeditphotos.h"

#include "browse/viewer/photoview.h"
#include "editor/editorbar.h"
#include "editor/editorrules.h"
#include "editor/editview.h"
#include "editor/effectsdialog.h"
#include "editor/effectspanel.h"
#include "editor/imageops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vevez::editor {

namespace {

// Most commands pass this text to runOperation together with their operation; the histogram and
// threshold checks instead show it through reportError with a line about the allowed range added.
const QString kBadParameters = QStringLiteral("Parâmetros incorrectos!");

// A tab holding one group box, whose form the caller fills.
QFormLayout* effectTab(QTabWidget* pages, QWidget** page, const char* name, const QString& caption,
                       const QString& group)
{
    *page = new QWidget;
    (*page)->setObjectName(QLatin1String(name));
    // The page stacks the group box above a stretch, so the box keeps its natural height at the
    // top of the tab instead of filling it.
    auto* layout = new QVBoxLayout(*page);
    auto* box = new QGroupBox(group);
    auto* form = new QFormLayout(box);
    // Labels above their fields: the column is narrow.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    layout->addWidget(box);
    layout->addStretch();
    // The tab is added before the caller fills the form; the rows added later still appear,
    // because the form belongs to the box and the box to the page.
    pages->addTab(*page, caption);
    return form;
}

// The text is only the field's starting default: nothing is checked here, and each command parses
// and range-checks its fields when it runs.
QLineEdit* edit(QFormLayout* form, const char* name, const QString& label, const QString& text)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    form->addRow(label, e);
    return e;
}

// An empty caption gives the generic run button; the button takes a full row with no label.
QPushButton* run(QFormLayout* form, const char* name, const QString& caption = {})
{
    auto* b = new QPushButton(caption.isEmpty() ? QStringLiteral("Executar") : caption);
    b->setObjectName(QLatin1String(name));
    form->addRow(b);
    return b;
}

// Every slider runs from the given minimum to 100 and starts at that minimum; the value is set
// before any handler is connected, so building the tab runs no operation.
QSlider* slider(QFormLayout* form, const char* name, const QString& label, int minimum)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QLatin1String(name));
    s->setRange(minimum, 100);
    s->setSingleStep(1);
    s->setValue(minimum);
    // One change per gesture: a release of the thumb, a click on the track, a key.
    s->setTracking(false);
    form->addRow(label, s);
    return s;
}

// The current entry must be one of the items: on a non-editable combo, setCurrentText only selects
// an existing entry, so otherwise the first item added stays selected.
QComboBox* pick(QFormLayout* form, const char* name, const QString& label, const QStringList& items,
                const QString& current)
{
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentText(current);
    form->addRow(label, c);
    return c;
}

} // namespace

// Builds one tab per effect and then connects each run button or slider to a handler that reads
// that tab's fields at the moment it fires.
void TFEditPhotos::buildEffects()
{
    // The handlers below capture e, a reference into this object, so they rely on mEffects keeping
    // the same EffectsControls for as long as the widgets can emit signals.
    mEffects = std::make_unique<EffectsControls>();
    EffectsControls& e = *mEffects;
    // PageEfeitos must exist before this runs; the tabs appear in it in the order they are built
    // here.
    QTabWidget* pages = PageEfeitos;

    // The four defaults (60, 20, 25, 2) all lie inside the ranges that the Button1 handler checks.
    QFormLayout* f = effectTab(pages, &e.TSRealce1, "TSRealce1", QStringLiteral("Realçar (tipo 1)"),
                               QStringLiteral(" Realce automático (1) "));
    e.Edit1 = edit(f, "Edit1", QStringLiteral("Amostragem (4...infinito)"), "60");
    e.Edit2 = edit(f, "Edit2", QStringLiteral("Inclinação (0..90 graus)"), "20");
    e.Edit3 = edit(f, "Edit3", QStringLiteral("Corte (0..100)"), "25");
    e.Edit4 = edit(f, "Edit4", QStringLiteral("Vizinhança (1..infinito)"), "2");
    e.Button1 = run(f, "Button1");

    // Edit9 is read as a decimal, while the other three fields of this tab are read as whole
    // numbers.
    f = effectTab(pages, &e.TSRealce2, "TSRealce2", QStringLiteral("Realçar (tipo 2)"),
                  QStringLiteral(" Realce automático (2) "));
    e.Edit7 = edit(f, "Edit7", QStringLiteral("Escala \"count\" (1..infinito)"), "3");
    e.Edit8 = edit(f, "Edit8", QStringLiteral("Escala \"curvatura\" (0..2)"), "2");
    e.Edit9 = edit(f, "Edit9", QStringLiteral("Variação (0.000...)"), "1.8");
    e.Edit10 = edit(f, "Edit10", QStringLiteral("Escala \"altura\" (4..250)"), "200");
    e.CheckBox1 = new QCheckBox(QStringLiteral("Apenas luminosidade"));
    e.CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    e.CheckBox1->setChecked(true);
    f->addRow(e.CheckBox1);
    e.Button2 = run(f, "Button2");

    // The white-balance commands take no parameters, so this tab holds only buttons.
    f = effectTab(pages, &e.TSWhiteBalance, "TSWhiteBalance", QStringLiteral("Balanço de brancos"),
                  QStringLiteral(" Balanço de brancos "));
    e.btGrayWorld = run(f, "btGrayWorld", QStringLiteral("\"Gray World\""));
    e.btWhiteAuto = run(f, "btWhiteAuto", QStringLiteral("Brancos automáticos"));
    e.btWhiteOffset = run(f, "btWhiteOffset", QStringLiteral("Ganho \"Offset\""));
    e.btDefWhitePoint = run(f, "btDefWhitePoint", QStringLiteral("Definir \"white point\""));

    f = effectTab(pages, &e.TSSharp, "TSSharp", QStringLiteral("Nitidez"),
                  QStringLiteral(" Auto nitidez "));
    // Both sharpening sliders start at 0; the handler divides the rate by 1000 and passes the
    // intensity unchanged.
    e.NT_Intensidade = slider(f, "NT_Intensidade", QStringLiteral("Intensidade"), 0);
    e.NT_Taxa = slider(f, "NT_Taxa", QStringLiteral("Taxa"), 0);

    f = effectTab(pages, &e.TSLumSat, "TSLumSat", QStringLiteral("Luminosidade/Saturação"),
                  QStringLiteral(" Luminosidade e Saturação "));
    // With a minimum of 1, these sliders give factors from 0.01 to 1.0 once the handler divides
    // them by 100.
    e.SL_Saturacao = slider(f, "SL_Saturacao", QStringLiteral("Saturação"), 1);
    e.SL_Luminosidade = slider(f, "SL_Luminosidade", QStringLiteral("Luminosidade"), 1);

    f = effectTab(pages, &e.TSContraste, "TSContraste", QStringLiteral("Contraste"),
                  QStringLiteral(" Contraste "));
    // The contrast factor is the slider value divided by 100, so it runs from 0.01 to 1.0.
    e.CT_Contraste = slider(f, "CT_Contraste", QStringLiteral("Contraste"), 1);

    f = effectTab(pages, &e.TSGamma, "TSGamma", QStringLiteral("Correcção Gama"),
                  QStringLiteral(" Correcção Gamma "));
    e.edGammaValue = edit(f, "edGammaValue", QStringLiteral("Valor de correcção"), "1");
    auto* channels = new QGroupBox(QStringLiteral(" Canais "));
    auto* channelRow = new QHBoxLayout(channels);
    e.cbGRed = new QCheckBox(QStringLiteral("Vermelho"));
    e.cbGGreen = new QCheckBox(QStringLiteral("Verde"));
    e.cbGBlue = new QCheckBox(QStringLiteral("Azul"));
    // The names are given by position, in the same order as the initializer list below: red,
    // green, blue.
    const char* channelNames[3] = {"cbGRed", "cbGGreen", "cbGBlue"};
    int n = 0;
    // All three channels start checked, so by default gamma is corrected on every channel.
    for (QCheckBox* c : {e.cbGRed, e.cbGGreen, e.cbGBlue}) {
        c->setObjectName(QLatin1String(channelNames[n++]));
        c->setChecked(true);
        channelRow->addWidget(c);
    }
    f->addRow(channels);
    e.btGamma = run(f, "btGamma");

    f = effectTab(pages, &e.TSEquHist, "TSEquHist", QStringLiteral("Equalizar Histograma"),
                  QStringLiteral(" Equalizar histograma "));
    // Each channel gets a minimum field (default 1) and a maximum field (default 255), listed R,
    // G, B.
    const char* lowNames[3] = {"eh_mR", "eh_mG", "eh_mB"};
    const char* highNames[3] = {"eh_mxR", "eh_mxG", "eh_mxB"};
    const QString letters[3] = {"R", "G", "B"};
    f->addRow(new QLabel(QStringLiteral(" Mínimos ")));
    for (int i = 0; i < 3; ++i)
        e.eh_m[i] = edit(f, lowNames[i], letters[i], "1");
    f->addRow(new QLabel(QStringLiteral(" Máximos ")));
    for (int i = 0; i < 3; ++i)
        e.eh_mx[i] = edit(f, highNames[i], letters[i], "255");
    e.btEquHist = run(f, "btEquHist");

    f = effectTab(pages, &e.TSBWTher, "TSBWTher", QStringLiteral("P/B \"Threshold\""),
                  QStringLiteral(" Converter para P/B Threshold "));
    // Besides the levels 0..255, the handler accepts the two presets -1 and -2 described in the
    // label below.
    e.edThreshold = edit(f, "edThreshold", QStringLiteral("Intensidade (0..255)"), "128");
    f->addRow(new QLabel(QStringLiteral("Prédefinições:\n-1 = Valor médio níveis do original\n"
                                        "-2 = algorítmo \"Maximum Entropy\"")));
    e.btBWThreshold = run(f, "btBWThreshold");

    f = effectTab(pages, &e.TSBWED, "TSBWED", QStringLiteral("P/B \"EdgeDetect\""),
                  QStringLiteral(" Converter para P/B EdgeDetect "));
    e.edPBEDTaxa = edit(f, "edPBEDTaxa", QStringLiteral("Taxa (defaul=0,99)"), "0,99");
    e.edPBEDSuavidade = edit(f, "edPBEDSuavidade", QStringLiteral("Suavidade(def=0,9)"), "0,9");
    e.edPBEDAbertura = edit(f, "edPBEDAbertura", QStringLiteral("Abertura(def=7)"), "7");
    e.edPBEDEspessura = edit(f, "edPBEDEspessura", QStringLiteral("Espessura(def=0)"), "0");
    // The handler compares the current text with "Sim", so any other choice turns hysteresis off.
    e.edPBEDFactorH = pick(f, "edPBEDFactorH", QStringLiteral("Factor \"Hysterese\""),
                           {QStringLiteral("Sim"), QStringLiteral("Não")}, QStringLiteral("Sim"));
    e.btPBEdge = run(f, "btPBEdge");

    f = effectTab(pages, &e.TSNCores, "TSNCores", QStringLiteral("N cores"),
                  QStringLiteral(" Converter para N Cores"));
    e.edNCores = edit(f, "edNCores", QStringLiteral("Numero de Cores"), "256");
    e.edNCoresM =
        pick(f, "edNCoresM", QStringLiteral("Método"),
             {QStringLiteral("Ordered"), QStringLiteral("Threshold")}, QStringLiteral("Ordered"));
    e.btNCores = run(f, "btNCores");

    f = effectTab(pages, &e.TSChangeRGB, "TSChangeRGB", QStringLiteral("Ordenação dos canais RGB"),
                  QStringLiteral(" Ordem dos canais RGB "));
    // Each of the three combos offers R, G and B; their defaults B, G and R make the starting
    // order string "BGR".
    const char* orderNames[3] = {"RGB1", "RGB2", "RGB3"};
    const QString defaults[3] = {"B", "G", "R"};
    for (int i = 0; i < 3; ++i)
        e.RGB[i] = pick(f, orderNames[i], QStringLiteral("Ordem"), {"R", "G", "B"}, defaults[i]);
    f->addRow(new QLabel(QStringLiteral("( Por defeito a ordenação é \"BGR\" )")));
    e.btRGBOrder = run(f, "btRGBOrder");
    // The contrast tab is shown when the bar first opens.
    pages->setCurrentWidget(e.TSContraste);

    // The commands.
    connect(e.Button1, &QPushButton::clicked, this, [this, &e] {
        // Unreadable text becomes 0. That fails the sampling (< 4) and neighbourhood (< 1) checks,
        // but 0 is accepted for slope and cut, so an unreadable slope runs with 0 degrees.
        const int sampling = ReadWholeOr(e.Edit1->text(), 0),
                  slope = ReadWholeOr(e.Edit2->text(), 0), cut = ReadWholeOr(e.Edit3->text(), 0),
                  near = ReadWholeOr(e.Edit4->text(), 0);
        // The range check runs inside the operation; returning nullopt leaves the failure to
        // runOperation, which also gets kBadParameters.
        runOperation(
            [&](const QImage& i) -> std::optional<QImage> {
                if (sampling < 4 || slope < 0 || slope > 90 || cut < 0 || cut > 100 || near < 1)
                    return std::nullopt;
                return AutoImageEnhance1(i, sampling, slope, cut, near);
            },
            kBadParameters);
    });
    connect(e.Button2, &QPushButton::clicked, this, [this, &e] {
        // Unreadable text becomes 0, which fails the count and height checks but passes the
        // curvature check, since 0 is allowed there.
        const int count = ReadWholeOr(e.Edit7->text(), 0), curve = ReadWholeOr(e.Edit8->text(), 0),
                  height = ReadWholeOr(e.Edit10->text(), 0);
        // A variation of 0, whether typed or unreadable, fails the check "variation <= 0"; the
        // default 1.8 passes.
        const double variation = ReadDecimalOrZero(e.Edit9->text());
        const bool lumOnly = e.CheckBox1->isChecked();
        runOperation(
            [&](const QImage& i) -> std::optional<QImage> {
                if (count < 1 || curve < 0 || curve > 2 || height < 4 || height > 250 ||
                    variation <= 0)
                    return std::nullopt;
                return AutoImageEnhance2(i, count, curve, variation, height, lumOnly);
            },
            kBadParameters);
    });
    // These operations take no parameters, so the functions go to runOperation directly.
    connect(e.btGrayWorld, &QPushButton::clicked, this,
            [this] { runOperation(WhiteBalanceGrayWorld, kBadParameters); });
    connect(e.btWhiteAuto, &QPushButton::clicked, this,
            [this] { runOperation(WhiteBalanceAutoWhite, kBadParameters); });
    connect(e.btWhiteOffset, &QPushButton::clicked, this,
            [this] { runOperation(AdjustGainOffset, kBadParameters); });
    // Only puts the working view into white-point picking; no operation runs at this point.
    connect(e.btDefWhitePoint, &QPushButton::clicked, this,
            [this] { IEViewEdit->setMode(EditView::Mode::PickWhite); });
    // Both sliders share this handler, which reads both values when called, so moving either one
    // runs AutoSharp with the current pair; for example, Taxa at 25 gives a rate of 0.025.
    auto sharpen = [this, &e] {
        const int intensity = e.NT_Intensidade->value();
        const double rate = e.NT_Taxa->value() / 1000.0;
        runOperation([&](const QImage& i) { return AutoSharp(i, intensity, rate); });
    };
    connect(e.NT_Intensidade, &QSlider::valueChanged, this, sharpen);
    connect(e.NT_Taxa, &QSlider::valueChanged, this, sharpen);
    auto lumSat = [this, &e] {
        // For example, sliders at 50 and 80 give a saturation of 0.5 and a luminosity of 0.8.
        const double saturation = e.SL_Saturacao->value() / 100.0;
        const double luminosity = e.SL_Luminosidade->value() / 100.0;
        runOperation([&](const QImage& i) { return AdjustLumSat(i, saturation, luminosity); });
    };
    connect(e.SL_Saturacao, &QSlider::valueChanged, this, lumSat);
    connect(e.SL_Luminosidade, &QSlider::valueChanged, this, lumSat);
    // The new value comes from the signal itself; for example, 40 gives a contrast factor of 0.4.
    connect(e.CT_Contraste, &QSlider::valueChanged, this, [this](int value) {
        runOperation([&](const QImage& i) { return Contrast(i, value / 100.0); });
    });
    connect(e.btGamma, &QPushButton::clicked, this, [this, &e] {
        // The same message is used both when the value cannot be parsed and as runOperation's
        // failure text.
        const std::optional<double> gamma = ReadDecimal(e.edGammaValue->text());
        const QString message = QStringLiteral("Valor Gamma incorrecto!");
        if (!gamma) {
            reportError(message);
            return;
        }
        // The channel flags are read at click time, in red, green, blue order.
        const Channels channels{e.cbGRed->isChecked(), e.cbGGreen->isChecked(),
                                e.cbGBlue->isChecked()};
        runOperation([&](const QImage& i) { return GammaCorrect(i, *gamma, channels); }, message);
    });
    connect(e.btEquHist, &QPushButton::clicked, this, [this, &e] {
        // Equalisation starts from the photo as loaded; the edits since are dropped
        // whether or not the limits are right.
        mDoc->replace(IEView->picture());
        // The view is refreshed right after the reset, so it shows the photo as loaded even if the
        // limits below are then rejected.
        showWorkingImage();
        int low[3], high[3];
        // The loop stops at the first bound that is unreadable or outside 0..255; no operation
        // runs in that case.
        for (int i = 0; i < 3; ++i) {
            const std::optional<int> l = ReadWhole(e.eh_m[i]->text());
            const std::optional<int> h = ReadWhole(e.eh_mx[i]->text());
            if (!l || !h || *l < 0 || *l > 255 || *h < 0 || *h > 255) {
                reportError(kBadParameters +
                            QStringLiteral("\nOs valores devem ser entre 0 e 255"));
                return;
            }
            low[i] = *l;
            high[i] = *h;
        }
        runOperation([&](const QImage& i) {
            // The three minimums form one colour and the three maximums another; for example, the
            // defaults give (1,1,1) and (255,255,255).
            return HistEqualize(i, QColor(low[0], low[1], low[2]),
                                QColor(high[0], high[1], high[2]));
        });
    });
    connect(e.btBWThreshold, &QPushButton::clicked, this, [this, &e] {
        const std::optional<int> level = ReadWhole(e.edThreshold->text());
        // -1 and -2 are the two presets named on the tab; anything below -2 or above 255 is
        // rejected before any operation runs.
        if (!level || *level < -2 || *level > 255) {
            reportError(kBadParameters + QStringLiteral("\nO valor devem ser entre -2 e 255"));
            return;
        }
        runOperation([&](const QImage& i) { return ConvertToBWThreshold(i, *level); },
                     kBadParameters);
    });
    connect(e.btPBEdge, &QPushButton::clicked, this, [this, &e] {
        // Both decimals must parse; if either fails, the command stops here.
        const std::optional<double> ratio = ReadDecimal(e.edPBEDTaxa->text());
        const std::optional<double> smoothing = ReadDecimal(e.edPBEDSuavidade->text());
        if (!ratio || !smoothing) {
            reportError(kBadParameters);
            return;
        }
        // Unreadable window or thinning text becomes -1 and is passed on without a range check
        // here.
        const int window = ReadWholeOr(e.edPBEDAbertura->text(), -1);
        const int thinning = ReadWholeOr(e.edPBEDEspessura->text(), -1);
        const bool hysteresis = e.edPBEDFactorH->currentText() == QLatin1String("Sim");
        runOperation(
            [&](const QImage& i) {
                return EdgeDetectShenCastan(i, *ratio, *smoothing, window, thinning, hysteresis);
            },
            kBadParameters);
    });
    connect(e.btNCores, &QPushButton::clicked, this, [this, &e] {
        // The -1 fallback means unreadable text and negative counts are both rejected, while 0
        // goes on to ConvertToColours.
        const int colours = ReadWholeOr(e.edNCores->text(), -1);
        const QString message = QStringLiteral("Numero de cores inválido!");
        if (colours < 0) {
            reportError(message);
            return;
        }
        // Any text other than "Threshold" selects ordered dithering.
        const ColourDither dither = e.edNCoresM->currentText() == QLatin1String("Threshold")
                                        ? ColourDither::Threshold
                                        : ColourDither::Ordered;
        runOperation([&](const QImage& i) { return ConvertToColours(i, colours, dither); },
                     message);
    });
    connect(e.btRGBOrder, &QPushButton::clicked, this, [this, &e] {
        // The three choices are joined as they stand; for example, the defaults give "BGR".
        const QString order =
            e.RGB[0]->currentText() + e.RGB[1]->currentText() + e.RGB[2]->currentText();
        runOperation([&](const QImage& i) { return DisposeChannels(i, order); }, kBadParameters);
    });
}

// Requires buildEffects to have run first: mEffects is dereferenced here, and many entries open
// its tabs or click its buttons.
void TFEditPhotos::buildEffectsMenu(QMenu* menu)
{
    EffectsControls& e = *mEffects;
    // A null name leaves the action's object name unset; the action's triggered signal runs the
    // given handler.
    auto entry = [this](QMenu* m, const QString& caption, const char* name,
                        const std::function<void()>& action) {
        QAction* a = m->addAction(caption);
        if (name)
            a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    // Builds a handler that only brings up the given tab; for those effects, the run itself comes
    // from the tab's own button or slider.
    auto opens = [this](QWidget* page) { return [this, page] { openEffectsTab(page); }; };
    entry(menu, QStringLiteral("Filtros (Pré-visualizar)"), "mnuFiltros", [this] {
        // The dialog works from the current image; its effect goes through runOperation only when
        // the dialog is accepted and an effect was chosen.
        EffectsDialog dialog(mDoc->image(), this);
        if (dialog.exec() == QDialog::Accepted && dialog.hasEffect())
            runOperation([&](const QImage& i) { return dialog.apply(i); });
    });
    menu->addSeparator();
    entry(menu, QStringLiteral("Contraste"), "mnuContraste", opens(e.TSContraste));
    entry(menu, QStringLiteral("Luminosidade/Saturação"), "mnuLumSat", opens(e.TSLumSat));
    QMenu* white = menu->addMenu(QStringLiteral("Balanço de Brancos"));
    // A null caption marks where a separator goes between the entries.
    const std::pair<const char*, QPushButton*> whites[] = {
        {"\"Gray world\"", e.btGrayWorld},
        {"Brancos automáticos", e.btWhiteAuto},
        {"Ganho \"offset\"", e.btWhiteOffset},
        {nullptr, nullptr},
        {"Definir \"white point\"", e.btDefWhitePoint}};
    for (const auto& [caption, target] : whites) {
        if (!caption) {
            white->addSeparator();
            continue;
        }
        QPushButton* b = target;
        // Each entry shows the white-balance tab and then clicks its button, running the same
        // handler as the button; b is copied per loop pass, so each action keeps its own button.
        entry(white, QString::fromUtf8(caption), nullptr, [this, &e, b] {
            openEffectsTab(e.TSWhiteBalance);
            b->click();
        });
    }
    entry(menu, QStringLiteral("Ajustar Nitidez"), "mnuNitidez", opens(e.TSSharp));
    entry(menu, QStringLiteral("Correcção \"Gamma\""), "mnuGamma", opens(e.TSGamma));
    // Opens its tab like its siblings do.
    entry(menu, QStringLiteral("Equalizar Histograma"), "mnuEquHist", opens(e.TSEquHist));
    // Negative takes no parameters and runs straight from the menu.
    entry(menu, QStringLiteral("Negativo"), "mnuNegativo", [this] { runOperation(Negative); });
    QMenu* enhance = menu->addMenu(QStringLiteral("Realçar"));
    entry(enhance, QStringLiteral("Processamento - 1"), nullptr, opens(e.TSRealce1));
    entry(enhance, QStringLiteral("Processamento - 2"), nullptr, opens(e.TSRealce2));
    menu->addSeparator();
    entry(menu, QStringLiteral("Trocar canais (RGB, BGR,...)"), "mnuTrocarCanais",
          opens(e.TSChangeRGB));
    menu->addSeparator();
    QMenu* mirror = menu->addMenu(QStringLiteral("Espelho"));
    entry(mirror, QStringLiteral("Vertical"), "mnuEspelhoVertical", [this] {
        runOperation([](const QImage& i) { return Mirror(i, MirrorAxis::Vertical); });
    });
    entry(mirror, QStringLiteral("Horizontal"), "mnuEspelhoHorizontal", [this] {
        runOperation([](const QImage& i) { return Mirror(i, MirrorAxis::Horizontal); });
    });
    QMenu* rotation = menu->addMenu(QStringLiteral("Rotação"));
    // Only the working view turns here, unlike the toolbar's turns.
    entry(rotation, QStringLiteral("Rodar 90º - esquerda"), "mnuRodarEsquerda", [this] {
        // The size fields are refreshed after the turn because width and height swap; for example,
        // 800×600 becomes 600×800.
        runOperation([](const QImage& i) { return QuarterTurn(i, true); });
        RefreshSizeFields();
    });
    entry(rotation, QStringLiteral("Rodar 90º - direita"), "mnuRodarDireita", [this] {
        runOperation([](const QImage& i) { return QuarterTurn(i, false); });
        RefreshSizeFields();
    });
    entry(rotation, QStringLiteral("Indicar rotação"), "Rotaolivre1", [this] {
        // Shows the sizes bar and selects its free-rotation page, where the angle is entered.
        openBar(JvXSizes);
        PageRes->setCurrentWidget(TSRotateFree);
    });
    QMenu* sizes = menu->addMenu(QStringLiteral("Redimensionar"));
    entry(sizes, QStringLiteral("Tamanho"), "Tamanho1", [this] {
        // The size fields are refreshed after selecting the page, so they show the current
        // dimensions.
        openBar(JvXSizes);
        PageRes->setCurrentWidget(TSResize);
        RefreshSizeFields();
    });
    entry(sizes, QStringLiteral("Cortar"), "Cortar1", [this] {
        // Only shows the crop page; the crop itself is run from that page.
        openBar(JvXSizes);
        PageRes->setCurrentWidget(TSCut);
    });
    menu->addSeparator();
    QMenu* colours = menu->addMenu(QStringLiteral("Cores"));
    QMenu* bw = colours->addMenu(QStringLiteral("Converte para Preto/Branco"));
    // These conversions take no parameters and run directly; the threshold and edge-detect entries
    // below only open their tabs.
    entry(bw, QStringLiteral("Normal (Escala de cinzentos)"), "mnuCinzentos",
          [this] { runOperation(ConvertToGray); });
    entry(bw, QStringLiteral("Método \"Floyd-Steinberg\""), "mnuFloydSteinberg",
          [this] { runOperation(ConvertToBWFloydSteinberg); });
    entry(bw, QStringLiteral("Método \"Dithering ordered\""), "mnuOrdered",
          [this] { runOperation(ConvertToBWOrdered); });
    entry(bw, QStringLiteral("Método \"Threshold\""), nullptr, opens(e.TSBWTher));
    entry(bw, QStringLiteral("Método \"Edge detect Shen-Castan\""), nullptr, opens(e.TSBWED));
    // Converting to 24 bits takes no parameters and runs straight from the menu.
    entry(colours, QStringLiteral("Converte para 24bit"), "mnu24bit",
          [this] { runOperation(ConvertTo24Bit); });
    colours->addSeparator();
    entry(colours, QStringLiteral("Converte para \"N\" cores"), nullptr, opens(e.TSNCores));
}

} // namespace vevez::editor
