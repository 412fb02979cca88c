/*
 * A modal dialog for choosing one of the window looks, with a list of look names, a preview
 * picture of the selected look, and two switches read from and written to the "Skins" section of
 * the settings file. The caller sets IniFileName and StartChoice before showing the dialog. On the
 * first show, FormShow loads the switches and selects the starting look. OK, Enter in the list, or
 * a double click stores the current row in Chosen and accepts; only OK writes the two switches
 * back.
 */
#include "tfskins.h"

#include "core/settings.h"
#include "skinapply.h"
#include "skinlooks.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vevez {
namespace {

// A fixed preview size, used both for the label's size and for the pictures rendered into BMPList,
// so that each picture fills the label exactly.
const QSize kPreviewSize(152, 290);

} // namespace

TFSkins::TFSkins(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSkins"));
    setWindowTitle(QStringLiteral("Ambiente de trabalho"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    auto* top = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral(" Skins "), this);
    group->setObjectName(QStringLiteral("gbSkins"));
    auto* groupLayout = new QVBoxLayout(group);
    lbNames = new QListWidget(group);
    lbNames->setObjectName(QStringLiteral("lbNames"));
    lbNames->addItems(LookNames());
    groupLayout->addWidget(lbNames);
    top->addWidget(group, 1);

    Skin = new QLabel(this);
    Skin->setObjectName(QStringLiteral("Skin"));
    Skin->setAlignment(Qt::AlignCenter);
    Skin->setFixedSize(kPreviewSize);
    top->addWidget(Skin);
    layout->addLayout(top, 1);

    noSkin = new QCheckBox(QStringLiteral("Não usar Skins"), this);
    noSkin->setObjectName(QStringLiteral("noSkin"));
    dxNoXPMenus = new QCheckBox(QStringLiteral("Usar menus standard"), this);
    dxNoXPMenus->setObjectName(QStringLiteral("dxNoXPMenus"));
    layout->addWidget(noSkin);
    layout->addWidget(dxNoXPMenus);

    btOK = new QPushButton(QStringLiteral("&Ok"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setToolTip(QStringLiteral("Aceita ambiente de trabalho"));
    btCancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    btCancela->setToolTip(QStringLiteral("Cancela escolha de ambiente de trabalho"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancela);
    layout->addLayout(buttons);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    auto* panel = new QLabel(QStringLiteral("Vevez"), status);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFixedWidth(100);
    status->addWidget(panel);
    status->setSizeGripEnabled(false);
    layout->addWidget(status);

    // Every preview is rendered once, up front, and index i in BMPList matches row i of the list.
    for (int i = 0; i < kLookCount; ++i)
        BMPList << RenderLookPreview(i, kPreviewSize);

    connect(lbNames, &QListWidget::itemClicked, this, &TFSkins::lbNamesClick);
    // Both signals lead to the same handler, so a mouse click and movement with the keyboard each
    // update the preview.
    connect(lbNames, &QListWidget::currentRowChanged, this, &TFSkins::lbNamesClick);
    connect(lbNames, &QListWidget::itemDoubleClicked, this, &TFSkins::lbNamesDblClick);
    connect(btOK, &QPushButton::clicked, this, &TFSkins::btOKClick);
    connect(btCancela, &QPushButton::clicked, this, &TFSkins::btCancelaClick);
    // The filter catches Return and Enter on the list; see eventFilter.
    lbNames->installEventFilter(this);

    // The dialog's starting size is never smaller than its layout's size hint.
    resize(FontScaledSize(QSize(280, 402), font()).expandedTo(sizeHint()));
}

void TFSkins::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // mShown makes the settings load on the first show only, so later shows keep whatever the user
    // has changed.
    if (!mShown) {
        mShown = true;
        FormShow();
    }
}

void TFSkins::FormShow()
{
    noSkin->setChecked(
        ReadSettingFlag(IniFileName, QStringLiteral("Skins"), QStringLiteral("NoSkin")));
    // An out-of-range start, for example -1 or kLookCount, falls back to the first look.
    if (StartChoice < 0 || StartChoice >= kLookCount)
        StartChoice = 0;
    lbNames->setCurrentRow(StartChoice);
    // Shown explicitly as well, because setCurrentRow emits no change signal when the row is
    // already current.
    ShowPreview(StartChoice);
    dxNoXPMenus->setChecked(
        ReadSettingFlag(IniFileName, QStringLiteral("Skins"), QStringLiteral("StandardMenus")));
}

void TFSkins::ShowPreview(int position)
{
    if (position >= 0 && position < BMPList.size())
        Skin->setPixmap(BMPList[position]);
}

void TFSkins::lbNamesClick()
{
    if (lbNames->currentRow() >= 0)
        ShowPreview(lbNames->currentRow());
}

void TFSkins::lbNamesDblClick()
{
    // Confirms the look alone: the two switches are left as the file has them.
    Chosen = lbNames->currentRow();
    accept();
}

bool TFSkins::eventFilter(QObject* watched, QEvent* event)
{
    // The key is handled on release and then consumed, so the list does not act on it as well.
    if (watched == lbNames && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSkins::btOKClick()
{
    // Chosen may be -1 if no row is current.
    Chosen = lbNames->currentRow();
    const QString section = QStringLiteral("Skins");
    // The settings file stores the switches as "TRUE" or "FALSE".
    const auto upper = [](bool on) {
        return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    };
    WriteSetting(IniFileName, section, QStringLiteral("NoSkin"), upper(noSkin->isChecked()));
    WriteSetting(IniFileName, section, QStringLiteral("StandardMenus"),
                 upper(dxNoXPMenus->isChecked()));
    accept();
}

void TFSkins::btCancelaClick()
{
    reject();
}

} // namespace vevez
