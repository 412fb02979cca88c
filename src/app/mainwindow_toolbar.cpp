/*
 * Builds the main window's top toolbar of tool buttons and keeps each button's enabled and visible
 * state in step with its toolbar action. Every button starts disabled; MarkCommandReady records a
 * control in mReadyCommands and enables it, and from then on UpdateToolbar and UpdateFileCommands
 * enable only what ToolbarRule or the cells on view allow and IsCommandReady accepts. Showing and
 * hiding goes through the action stored in mToolActions, with gVisibilityChanging raised so
 * ToolEnabledSync ignores the enabled changes that follow. The small forwarders at the end click a
 * button or trigger an action, so a disabled command does nothing.
 */
#include "mainwindow.h"

#include "browse/fileops/fileops.h"
#include "browse/thumbview.h"
#include "collapsiblebar.h"
#include "icons.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace vevez {

namespace {

// Set while a button is being shown or hidden: its action then pushes "disabled" onto a
// hidden button, which is not the button's own state.
bool gVisibilityChanging = false;

// A toolbar widget's action hands its own enabled state to the widget whenever the
// action changes (shown, hidden), so a button disabled on its own would come back
// enabled with the next change of visibility. The action follows the button instead.
class ToolEnabledSync : public QObject
{
public:
    // Parented to the button, so it is deleted with it. The action starts with the button's
    // current state, which is disabled when called from AddToolButton.
    ToolEnabledSync(QToolButton* button, QAction* action) : QObject(button), mAction(action)
    {
        action->setEnabled(button->isEnabled());
        button->installEventFilter(this);
    }

protected:
    // mSyncing stops the loop in which the action, once set, pushes its state back to the button
    // and raises another EnabledChange.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && !mSyncing && !gVisibilityChanging) {
            // The button's own state, not the toolbar's (disabled during a listing).
            const bool own = !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_ForceDisabled);
            mSyncing = true;
            mAction->setEnabled(own);
            mSyncing = false;
        }
        // Returns false, so the event still reaches the button.
        return false;
    }

private:
    QAction* mAction;
    bool mSyncing = false;
};

} // namespace

QToolButton* TFMain::AddToolButton(const char* name, const QString& hint, const QString& icon)
{
    // Every button shares one fixed size and icon size, so the bar keeps an even height.
    auto* button = new QToolButton(ToolBarBtn);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(ToolIcon(icon));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(39, 38);
    button->setAutoRaise(true);
    // Every command starts disabled; the feature that answers it marks it ready.
    button->setEnabled(false);
    // The action returned here, not the button, controls visibility inside a QToolBar; it is kept
    // in mToolActions for SetToolVisible and IsToolVisible.
    QAction* action = ToolBarBtn->addWidget(button);
    new ToolEnabledSync(button, action);
    mToolActions.insert(button, action);
    return button;
}

// Does nothing for a button that AddToolButton did not make.
void TFMain::SetToolVisible(QToolButton* button, bool visible)
{
    if (QAction* action = mToolActions.value(button)) {
        gVisibilityChanging = true;
        action->setVisible(visible);
        gVisibilityChanging = false;
    }
}

// Gives false for a button with no stored action.
bool TFMain::IsToolVisible(const QToolButton* button) const
{
    const QAction* action = mToolActions.value(button);
    return action && action->isVisible();
}

void TFMain::BuildToolbar()
{
    ToolBarBtn = new QToolBar(this);
    ToolBarBtn->setObjectName(QStringLiteral("ToolBarBtn"));
    ToolBarBtn->setMovable(false);
    ToolBarBtn->setFloatable(false);
    ToolBarBtn->setIconSize(QSize(28, 28));
    // Hiding the toggle action removes the bar from the context menu, so the user cannot hide the
    // toolbar.
    ToolBarBtn->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBarBtn);

    // Buttons appear on the bar in the order they are added here.
    btView = AddToolButton("btView", QStringLiteral("Visualizar no tamanho original"),
                           QStringLiteral("view"));
    btPresentation = AddToolButton("btPresentation", QStringLiteral("Apresentação de Slides"),
                                   QStringLiteral("presentation"));
    ToolBarBtn->addSeparator();
    btEditPhoto =
        AddToolButton("btEditPhoto", QStringLiteral("Editar foto"), QStringLiteral("edit"));
    btPS = AddToolButton("btPS", QStringLiteral("Editar no Photoshop"), QStringLiteral("ps"));
    btWallP = AddToolButton("btWallP", QStringLiteral("Usar como fundo do écran"),
                            QStringLiteral("wallpaper"));
    ToolBarBtn->addSeparator();
    btCopiar = AddToolButton("btCopiar", QStringLiteral("Exportar ficheiros selecionados"),
                             QStringLiteral("export"));
    btBurn = AddToolButton("btBurn", QStringLiteral("Gravar CD/DVD"), QStringLiteral("burn"));
    ToolBarBtn->addSeparator();
    btGreenStar = AddToolButton("btGreenStar", QStringLiteral("Adicionar às fotos Favoritas"),
                                QStringLiteral("star"));
    btFavMusicas = AddToolButton("btFavMusicas", QStringLiteral("Adicionar às Músicas Favoritas"),
                                 QStringLiteral("musicstar"));
    ToolBarBtn->addSeparator();
    btFindEXIF = AddToolButton("btFindEXIF", QStringLiteral("Procurar fotos por dados EXIF"),
                               QStringLiteral("findexif"));
    btChart = AddToolButton("btChart", QStringLiteral("Visualizar Cronológicamente"),
                            QStringLiteral("chart"));
    btFolders = AddToolButton("btFolders", QStringLiteral("Visualizar por Pastas"),
                              QStringLiteral("folders"));
    btStopEXIF = AddToolButton("btStopEXIF",
                               QStringLiteral("Interromper a pesquisa de fotos por dados EXIF"),
                               QStringLiteral("stop"));
    ToolBarBtn->addSeparator();
    btReadMail =
        AddToolButton("btReadMail", QStringLiteral("Ler Correio"), QStringLiteral("readmail"));
    btSendMail = AddToolButton("btSendMail", QStringLiteral("Enviar fotos por e-mail"),
                               QStringLiteral("sendmail"));
    SeparaGreenFav = ToolBarBtn->addSeparator();
    SeparaGreenFav->setObjectName(QStringLiteral("SeparaGreenFav"));
    btApagarFoto =
        AddToolButton("btApagarFoto", QStringLiteral("Apagar"), QStringLiteral("delete"));
    ToolBarBtn->addSeparator();
    btExit = AddToolButton("btExit", QStringLiteral("Sair do \"Vevez\""), QStringLiteral("exit"));

    // Both are hidden from the start; later calls to UpdateToolbar can show btPS, but nothing in
    // this file shows btStopEXIF again.
    SetToolVisible(btPS, false);
    SetToolVisible(btStopEXIF, false);

    // Closing is this window's own command, so it is ready from the start.
    connect(btExit, &QToolButton::clicked, this, &TFMain::btExitClick);
    MarkCommandReady(btExit);
}

void TFMain::MarkCommandReady(QObject* control)
{
    mReadyCommands.insert(control);
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(true);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(true);
    if (SB) // after construction, the rule may narrow what was just enabled
        UpdateToolbar();
}

void TFMain::UpdateToolbar()
{
    ToolbarInputs in;
    in.imagemExpanded = jvXImagem->isExpanded();
    in.musicaExpanded = JvXMusica->isExpanded();
    in.findExpanded = JvXFind->isExpanded();
    in.page = BrowsePage(PagC->currentIndex());
    in.favInternet = PageFav->currentWidget() == TSFav_Net;
    in.chronological = mChronological;
    const ToolbarState s = ToolbarRule(in);

    // Whether the send button offers photos or music is decided by ToolbarRule; only its icon and
    // tooltip change here, not its handler.
    if (s.sendMailPhotos) {
        btSendMail->setIcon(ToolIcon(QStringLiteral("sendmail")));
        btSendMail->setToolTip(QStringLiteral("Enviar fotos por e-mail"));
    } else {
        btSendMail->setIcon(ToolIcon(QStringLiteral("sendmusic")));
        btSendMail->setToolTip(QStringLiteral("Enviar músicas por e-mail"));
    }

    SetToolVisible(btView, s.view);
    SetToolVisible(btEditPhoto, s.editPhoto);
    SetToolVisible(btWallP, s.wallP);
    SetToolVisible(btPS, s.ps);
    SetToolVisible(btGreenStar, s.greenStar);
    SetToolVisible(btBurn, s.burn);
    SetToolVisible(btCopiar, s.copiar);
    SetToolVisible(btChart, s.chart);
    SetToolVisible(btFolders, s.folders);
    SetToolVisible(btFindEXIF, s.findExif);
    SetToolVisible(btFavMusicas, s.favMusicas);
    SetToolVisible(btPresentation, s.presentation);

    // The Photoshop menu also needs mExternalEditor, so it stays disabled unless an external
    // editor was found at start.
    const std::pair<QAction*, bool> kMenus[] = {{mnuEditPhoto, s.mnuEditPhoto},
                                                {mnuPhotoshop, s.mnuPhotoshop && mExternalEditor},
                                                {mnuVerCronolog, s.mnuVerCronolog},
                                                {mnuMiniaturas, s.mnuMiniaturas}};
    // A menu is enabled only when it is both allowed by the rule and marked ready, so a rule that
    // allows it cannot enable a command that has no handler.
    for (const auto& [action, allowed] : kMenus)
        action->setEnabled(allowed && IsCommandReady(action));
    UpdateFileCommands();
}

void TFMain::UpdateFileCommands()
{
    // The file commands act on the cells on view (the search results while their panel
    // is up); the music list is not theirs.
    const ThumbView* shown =
        PanelFindEXIF && !PanelFindEXIF->isHidden() && IVThumbFExif ? IVThumbFExif : IVThumb;
    const bool music = JvXMusica->isExpanded();
    // File commands need at least one row in the shown view. Expanding the music bar disables them
    // all.
    const bool cells = !music && shown && shown->model()->rowCount() > 0;
    const std::pair<QObject*, bool> kCommands[] = {
        {btCopiar, cells},
        {mnuExportar, cells},
        {btApagarFoto, cells},
        {mnuCopiar, cells},
        {mnuCortar, cells},
        {mnuReciclagem, cells},
        {mnuColar, !music && !mChronological && mMarked && !mMarked->isEmpty()},
    };
    for (const auto& [control, allowed] : kCommands) {
        // The same ready test as for the menus. The control's type decides whether setEnabled goes
        // to the action or to the widget.
        const bool on = allowed && IsCommandReady(control);
        if (auto* action = qobject_cast<QAction*>(control))
            action->setEnabled(on);
        else if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setEnabled(on);
    }
}

void TFMain::ver_ampliada()
{
    // click() does nothing while the button is disabled, so this and the forwarders below respect
    // the ready and rule states.
    btView->click();
}

void TFMain::export_files()
{
    btCopiar->click();
}

void TFMain::burn_cddvd()
{
    btBurn->click();
}

void TFMain::set_desk()
{
    btWallP->click();
}

void TFMain::send_by_mail()
{
    btSendMail->click();
}

void TFMain::Rotate_Left()
{
    btRotateLeft->click();
}

void TFMain::Rotate_Right()
{
    btRotateRight->click();
}

void TFMain::RecycleBin_Click()
{
    // trigger() does nothing while the action is disabled.
    mnuReciclagem->trigger();
}

} // namespace vevez
