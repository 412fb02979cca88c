/*
 * Builds the main window's menu bar and its toolbar drop-down menus, and handles the few menu
 * commands the window runs itself. Every entry is made through AddMenuItem and so starts disabled.
 * At the end of BuildMenus, only the six commands connected there are recorded in mReadyCommands
 * and enabled. BuildDropDownMenus needs btPresentation, btGreenStar and btFavMusicas to exist
 * already, because it hangs menus on them. The EXIF and histogram toggles save their checked state
 * in the settings file's "EXIF" section and then show or hide their panels; the EXIF toggle also
 * resizes SplitEXIF.
 */
#include "mainwindow.h"

#include "collapsiblebar.h"
#include "core/settings.h"
#include "dialogs.h"
#include "mainrules.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>

namespace vevez {

// Each entry starts disabled, so nothing can be triggered until a command is explicitly enabled;
// the Latin-1 name becomes the action's object name.
QAction* TFMain::AddMenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(false);
    return action;
}

void TFMain::BuildMenus()
{
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Helper for top-level menus: adds the menu to MainMenu and gives it an object name, as
    // AddMenuItem does for entries.
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = MainMenu->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    FichMnu = menu("FichMnu", QStringLiteral("Ficheiros"));
    mnuExportar = AddMenuItem(FichMnu, "mnuExportar", QStringLiteral("Exportar..."));
    mnuImportar = AddMenuItem(FichMnu, "mnuImportar", QStringLiteral("Importar..."));
    mnuGravar = AddMenuItem(FichMnu, "mnuGravar", QStringLiteral("Gravar CD/DVD"));
    FichMnu->addSeparator();
    mnuOpcoes = AddMenuItem(FichMnu, "mnuOpcoes", QStringLiteral("&Opções"));
    mnuSkins = AddMenuItem(FichMnu, "mnuSkins", QStringLiteral("&Skins"));
    FichMnu->addSeparator();
    mnuFechar = AddMenuItem(FichMnu, "mnuFechar", QStringLiteral("&Fechar"));

    SlideshowMnu = menu("SlideshowMnu", QStringLiteral("Slideshow"));
    mnuAbrirSlideShow =
        AddMenuItem(SlideshowMnu, "mnuAbrirSlideShow", QStringLiteral("Abrir SlideShow"));
    mnuNewSlide = AddMenuItem(SlideshowMnu, "mnuNewSlide", QStringLiteral("Criar Slideshow"));
    SlideshowMnu->addSeparator();
    mnuVerSlideshow = AddMenuItem(SlideshowMnu, "mnuVerSlideshow",
                                  QStringLiteral("Ver Slideshow com as fotos seleccionadas"));

    VerMnu = menu("VerMnu", QStringLiteral("Visualizar"));
    mnuVerCronolog =
        AddMenuItem(VerMnu, "mnuVerCronolog", QStringLiteral("Visualizar Cronologicamente"));
    mnuApresentacao =
        AddMenuItem(VerMnu, "mnuApresentacao", QStringLiteral("Apresentação de Slides"));
    VerMnu->addSeparator();
    mnuHistograma = AddMenuItem(VerMnu, "mnuHistograma", QStringLiteral("Ver Histograma"));
    mnuHistograma->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    mnuEXIF = AddMenuItem(VerMnu, "mnuEXIF", QStringLiteral("EXIF"));
    mnuEXIF->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    mnuPreview = AddMenuItem(VerMnu, "mnuPreview", QStringLiteral("Pré-visualização da foto"));
    mnuPreview->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    VerMnu->addSeparator();
    mnuMiniaturas = AddMenuItem(VerMnu, "mnuMiniaturas", QStringLiteral("Tamanho das &Miniaturas"));
    // Histogram, EXIF and preview are toggles whose handlers read isChecked(); only the preview
    // starts checked, which matches PanelPreview being shown by mnuPreviewClick when checked.
    for (QAction* toggle : {mnuHistograma, mnuEXIF, mnuPreview})
        toggle->setCheckable(true);
    mnuPreview->setChecked(true);

    EditarMnu = menu("EditarMnu", QStringLiteral("Editar"));
    mnuEditPhoto =
        AddMenuItem(EditarMnu, "mnuEditPhoto", QStringLiteral("Editar foto no \"Vevez\""));
    mnuPhotoshop = AddMenuItem(EditarMnu, "mnuPhotoshop", QStringLiteral("Editar no Photoshop"));
    EditarMnu->addSeparator();
    mnuCopiar = AddMenuItem(EditarMnu, "mnuCopiar", QStringLiteral("Copiar"));
    mnuCortar = AddMenuItem(EditarMnu, "mnuCortar", QStringLiteral("Cortar"));
    mnuColar = AddMenuItem(EditarMnu, "mnuColar", QStringLiteral("Colar"));
    EditarMnu->addSeparator();
    mnuReciclagem =
        AddMenuItem(EditarMnu, "mnuReciclagem", QStringLiteral("Enviar para a Reciclagem"));

    EMail1 = menu("EMail1", QStringLiteral("Correio"));
    mnuLerCorreio = AddMenuItem(EMail1, "mnuLerCorreio", QStringLiteral("Ler correio"));
    mnuEnviarFicheiros =
        AddMenuItem(EMail1, "mnuEnviarFicheiros", QStringLiteral("Enviar ficheiros"));

    BDMnu = menu("BDMnu", QStringLiteral("Base de Dados"));
    mnuContactos = AddMenuItem(BDMnu, "mnuContactos", QStringLiteral("Os meus &Contactos"));
    // The favourites submenu is a QMenu, not an AddMenuItem entry, so it is not disabled; only its
    // two entries are.
    mnuPastasFav = BDMnu->addMenu(QStringLiteral("Pastas de &Favoritas"));
    mnuPastasFav->setObjectName(QStringLiteral("mnuPastasFav"));
    mnuFavImagens = AddMenuItem(mnuPastasFav, "mnuFavImagens", QStringLiteral("Imagens"));
    mnuFavMusicas = AddMenuItem(mnuPastasFav, "mnuFavMusicas", QStringLiteral("Músicas"));
    BDMnu->addSeparator();
    mnuActThumb = AddMenuItem(BDMnu, "mnuActThumb", QStringLiteral("Actualizar base de dados"));
    mnuCorrigirLigacoes = AddMenuItem(BDMnu, "mnuCorrigirLigacoes",
                                      QStringLiteral("&Corrigir ligações de Favoritas"));

    AcercaMnu = menu("AcercaMnu", QStringLiteral("Acerca"));
    mnuAcerca = AddMenuItem(AcercaMnu, "mnuAcerca", QStringLiteral("Acerca do Vevez"));
    Notas1 = AddMenuItem(AcercaMnu, "Notas1", QStringLiteral("Notas..."));

    // This window's own commands.
    connect(mnuFechar, &QAction::triggered, this, &TFMain::btExitClick);
    connect(mnuAcerca, &QAction::triggered, this, &TFMain::AcercaClick);
    connect(Notas1, &QAction::triggered, this, &TFMain::Notas1Click);
    connect(mnuHistograma, &QAction::triggered, this, &TFMain::mnuHistogramaClick);
    connect(mnuEXIF, &QAction::triggered, this, &TFMain::mnuEXIFClick);
    connect(mnuPreview, &QAction::triggered, this, &TFMain::mnuPreviewClick);
    // These six get their handlers right here, so they are the only entries enabled in this
    // method; every other entry stays disabled as built.
    for (QAction* own : {mnuFechar, mnuAcerca, Notas1, mnuHistograma, mnuEXIF, mnuPreview}) {
        mReadyCommands.insert(own);
        own->setEnabled(true);
    }
}

void TFMain::BuildDropDownMenus()
{
    // Popups are parented to the window, so they are destroyed with it.
    auto popup = [this](const char* name) {
        auto* m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    PopMSlides = popup("PopMSlides");
    mnuSlidesSeleccionadas =
        AddMenuItem(PopMSlides, "mnuSlidesSeleccionadas",
                    QStringLiteral("Ver Slideshow com as fotos seleccionadas"));
    mnuSlidesAbrir = AddMenuItem(PopMSlides, "mnuSlidesAbrir", QStringLiteral("Abrir SlideShow"));
    mnuSlidesNovo = AddMenuItem(PopMSlides, "mnuSlidesNovo", QStringLiteral("Novo SlideShow"));
    btPresentation->setMenu(PopMSlides);
    // MenuButtonPopup keeps a separate arrow for the menu, while InstantPopup on the two star
    // buttons opens the menu on any click.
    btPresentation->setPopupMode(QToolButton::MenuButtonPopup);

    // PopMnuFav and PopMnuFavMusic start empty; PopMnuFavMusic is refilled on each aboutToShow by
    // the music code.
    PopMnuFav = popup("PopMnuFav");
    btGreenStar->setMenu(PopMnuFav);
    btGreenStar->setPopupMode(QToolButton::InstantPopup);
    PopMnuFavMusic = popup("PopMnuFavMusic");
    btFavMusicas->setMenu(PopMnuFavMusic);
    btFavMusicas->setPopupMode(QToolButton::InstantPopup);
    // These three popups get no button; popMnuEXIF is opened by the EXIF grid's context menu in
    // the search code.
    popMnuEXIF = popup("popMnuEXIF");
    PopMenuRecebidas = popup("PopMenuRecebidas");
    MnuThumb = popup("MnuThumb");
}

void TFMain::mnuEXIFClick()
{
    // triggered fires after a checkable action has flipped, so isChecked() is already the new
    // state.
    mShowExif = mnuEXIF->isChecked();
    WriteSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("ShowEXIF"),
                 mShowExif ? QStringLiteral("True") : QStringLiteral("False"));
    mnuEXIF->setText(mShowExif ? QStringLiteral("Ocultar EXIF") : QStringLiteral("Ver EXIF"));
    PanelEXIF->setVisible(mShowExif);
    // Hiding gives all but one pixel of the splitter to the first pane, e.g. sizes 600 and 250
    // become 849 and 1.
    if (!mShowExif) {
        QList<int> sizes = SplitEXIF->sizes();
        SplitEXIF->setSizes({sizes.value(0) + sizes.value(1) - 1, 1});
    } else {
        // The shown-photo index is reset before the column reappears, in line with the comment
        // below about showing the current selection.
        mCurrentThumb = -1;
        PageMeta->setCurrentWidget(TEXIF);
        // The column reopens at its saved LengthEXIF width (250 if unset), and the first pane gets
        // the rest but never less than 1: total 900 gives 650/250, total 200 gives 1/250.
        const int width = ReadSettingInt(mSettingsFile, QStringLiteral("EXIF"),
                                         QStringLiteral("LengthEXIF"), 250);
        const QList<int> sizes = SplitEXIF->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        SplitEXIF->setSizes({qMax(1, total - width), width});
        // The selection may have moved while the column was hidden: show what is
        // selected now, never what was shown before.
        if (clearDetailsHook)
            clearDetailsHook();
        ShowSelectedPhoto();
    }
}

void TFMain::mnuHistogramaClick()
{
    // Same pattern as the EXIF toggle, but only panel visibility changes; the splitter is left
    // alone.
    mShowHist = mnuHistograma->isChecked();
    WriteSetting(mSettingsFile, QStringLiteral("EXIF"), QStringLiteral("ShowHist"),
                 mShowHist ? QStringLiteral("True") : QStringLiteral("False"));
    mnuHistograma->setText(mShowHist ? QStringLiteral("Ocultar Histograma")
                                     : QStringLiteral("Ver Histograma"));
    PanelHist->setVisible(mShowHist);
}

void TFMain::mnuPreviewClick()
{
    // Unlike EXIF and histogram, the preview state is not written to the settings file.
    PanelPreview->setVisible(mnuPreview->isChecked());
}

void TFMain::AcercaClick()
{
    // The about dialog is given the current settings file before every opening.
    FIni->setSettingsFile(mSettingsFile);
    FIni->exec();
}

void TFMain::Notas1Click()
{
    ShowTipDialog();
}

void TFMain::btExitClick()
{
    // Goes through the window's normal close handling rather than quitting directly.
    close();
}

} // namespace vevez
