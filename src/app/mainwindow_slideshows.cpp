// The "SlideShows" bar with its list of documents, the slideshow menus and the
// presentation button: the editor for new and existing slideshows and the player for a
// document or for the selected photos.

#include "mainwindow.h"
#include "mainwindow_features.h"

#include "browse/thumbview.h"
#include "collapsiblebar.h"
#include "core/formats.h"
#include "messages.h"
#include "slideshow/slidedocument.h"
#include "slideshow/tfnewslide.h"
#include "slideshow/tftrans.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace vevez {
namespace {

// Guarded: null before BuildSlideshows and after the tree is destroyed, and FillSlideshowList then
// does nothing.
QPointer<QTreeWidget> gTree;
// When set, the document choice comes from here instead of the file dialog in OpenSlideshow.
std::function<QString(TFMain&)> gChooseDocument;

QString slideshowsFolder(TFMain& main)
{
    return slideshow::SlideshowsFolder(main.ProgramFolderPath());
}

// The photos the commands act on: the selected thumbnails, or all when at most one is
// selected, as full paths.
QStringList selectionList(TFMain& main)
{
    // Keeps only the entries of CollectBrowseList that IsSupportedImage accepts, in their original
    // order.
    QStringList photos;
    for (const QString& file : main.CollectBrowseList()) {
        if (IsSupportedImage(file))
            photos.append(file);
    }
    return photos;
}

void FillSlideshowList(TFMain& main)
{
    if (!gTree)
        return;
    // Refilled from scratch: every .sls file in the slideshows folder, names only, sorted by name
    // ignoring case.
    gTree->clear();
    const QDir folder(slideshowsFolder(main));
    for (const QString& name :
         folder.entryList({QStringLiteral("*.sls")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        gTree->addTopLevelItem(new QTreeWidgetItem(gTree, {name}));
}

// Hover zoom is turned off while the modal editor is open and back on after. The open callback
// prepares the editor before exec() starts it.
void runEditor(TFMain& main, const std::function<void(slideshow::TFNewSlide&)>& open)
{
    SetHoverZoomActive(main, false);
    slideshow::TFNewSlide FNewSlide(&main);
    // Messages from the editor are parented to the editor, so they appear above it.
    FNewSlide.message = [&FNewSlide](QMessageBox::Icon icon, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
        return ShowMessage(&FNewSlide, icon, text, buttons);
    };
    open(FNewSlide);
    FNewSlide.exec();
    SetHoverZoomActive(main, true);
    // The list shows what the editor saved or deleted without folding the bar.
    FillSlideshowList(main);
}

void NewSlideshow(TFMain& main)
{
    const QStringList photos = selectionList(main);
    runEditor(main, [&](slideshow::TFNewSlide& editor) {
        editor.OpenNew(photos, slideshowsFolder(main));
    });
}

void OpenSlideshow(TFMain& main)
{
    QString file;
    if (gChooseDocument) {
        file = gChooseDocument(main);
    } else {
        QFileDialog openSLS(&main, QStringLiteral("SlideShows"), slideshowsFolder(main),
                            QStringLiteral("Vevez SlideShows (*.sls)"));
        openSLS.setObjectName(QStringLiteral("openSLS"));
        openSLS.setDefaultSuffix(QStringLiteral("sls"));
        openSLS.setFileMode(QFileDialog::ExistingFile);
        if (openSLS.exec() == QDialog::Accepted)
            file = openSLS.selectedFiles().value(0);
    }
    // An empty path means the dialog or chooser was cancelled, and the editor is not opened.
    if (file.isEmpty())
        return;
    runEditor(main, [&](slideshow::TFNewSlide& editor) {
        editor.OpenDocument(file, slideshowsFolder(main));
    });
}

// Called two ways: with a document path and no photos for a list entry, or with no document and
// the selected photos for the play commands.
void Play(TFMain& main, const QString& document, const QStringList& photos)
{
    SetHoverZoomActive(main, false);
    slideshow::TFTrans FTrans(&main);
    FTrans.DocumentPath = document;
    FTrans.PhotoList = photos;
    FTrans.IniFileName = main.SettingsFile();
    FTrans.TargetScreen = main.screen();
    FTrans.message = [&FTrans](QMessageBox::Icon icon, const QString& text) {
        ShowMessage(&FTrans, icon, text);
    };
    FTrans.Run();
    SetHoverZoomActive(main, true);
}

void tvSSDblClick(TFMain& main, QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The list holds bare file names, so the path is rebuilt against the slideshows folder.
    Play(main, QDir(slideshowsFolder(main)).filePath(item->text(0)), {});
}

} // namespace

void SetSlideshowDocumentChooser(std::function<QString(TFMain&)> chooser)
{
    gChooseDocument = std::move(chooser);
}

void BuildSlideshows(TFMain& main)
{
    auto* tvSS = new QTreeWidget(main.PanelSlides);
    tvSS->setObjectName(QStringLiteral("tvSS"));
    tvSS->setHeaderHidden(true);
    tvSS->setRootIsDecorated(false);
    main.PanelSlides->layout()->addWidget(tvSS);
    gTree = tvSS;
    QObject::connect(tvSS, &QTreeWidget::itemDoubleClicked, &main,
                     [&main](QTreeWidgetItem* item) { tvSSDblClick(main, item); });
    // The list is refilled on every expand or collapse of the bar, but only while the left mode is
    // 3.
    QObject::connect(main.JvXSlides, &CollapsibleBar::expandedChanged, &main, [&main] {
        if (main.mLeftMode == 3)
            FillSlideshowList(main);
    });

    // The button and the two menu actions share one handler. qobject_cast picks the clicked or the
    // triggered signal according to the control's type.
    for (QObject* control :
         {static_cast<QObject*>(main.btNewSlide), static_cast<QObject*>(main.mnuNewSlide),
          static_cast<QObject*>(main.mnuSlidesNovo)}) {
        if (auto* b = qobject_cast<QPushButton*>(control))
            QObject::connect(b, &QPushButton::clicked, &main, [&main] { NewSlideshow(main); });
        else if (auto* a = qobject_cast<QAction*>(control))
            QObject::connect(a, &QAction::triggered, &main, [&main] { NewSlideshow(main); });
        main.MarkCommandReady(control);
    }
    for (QAction* action : {main.mnuAbrirSlideShow, main.mnuSlidesAbrir}) {
        QObject::connect(action, &QAction::triggered, &main, [&main] { OpenSlideshow(main); });
        main.MarkCommandReady(action);
    }
    // The selection is read when a command fires, not when the commands are built.
    const auto playSelection = [&main] { Play(main, QString(), selectionList(main)); };
    for (QAction* action :
         {main.mnuVerSlideshow, main.mnuSlidesSeleccionadas, main.mnuApresentacao}) {
        QObject::connect(action, &QAction::triggered, &main, playSelection);
        main.MarkCommandReady(action);
    }
    QObject::connect(main.btPresentation, &QToolButton::clicked, &main, playSelection);
    main.MarkCommandReady(main.btPresentation);
}

} // namespace vevez
