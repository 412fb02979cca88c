/*
 * Builds the dialog that shows internet favourites in a web view created at run time from a
 * separate module, with a label in its place when that module cannot be loaded. showPage opens one
 * page and hides the navigation buttons. showChangedPages reads the changed pages once into
 * mPages, and step walks that list; each row shown is marked seen in the catalogue through mDb.
 * The view is reached only through its meta-object: the "url" property to open and read pages,
 * and, when it has them, the loadStarted and loadFinished signals that drive lbLoad.
 * PrepareWebEngine sets process-wide web engine options.
 */
#include "tfbrowsenet.h"

#include "core/modules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

namespace vevez {

namespace {

// The web view from its module; null when it cannot be loaded.
QWidget* CreateWebView(QWidget* parent)
{
    using Create = QWidget* (*)(QWidget*);
    // The static local resolves the module's entry point on the first call only, so later windows
    // reuse it. When the module is missing, create stays null and every call returns nullptr.
    static const auto create =
        ModuleFunction<Create>("vevez-webview", VEVEZ_WEBVIEW_BUILT, "vevez_create_web_view");
    return create ? create(parent) : nullptr;
}

} // namespace

void PrepareWebEngine()
{
    // A value the user already set for the variable is kept; it is only added for root.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

TFBrowseNet::TFBrowseNet(QSqlDatabase db, QWidget* parent) : QDialog(parent), mDb(std::move(db))
{
    setObjectName(QStringLiteral("FBrowseNet"));
    setWindowTitle(QStringLiteral("Favoritas - Internet"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 0);
    auto* top = new QHBoxLayout;
    edDesc = new QLineEdit(this);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    edDesc->setReadOnly(true);
    edURL = new QLineEdit(this);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setReadOnly(true);
    btPrev = new QPushButton(QStringLiteral("Anterior"), this);
    btPrev->setObjectName(QStringLiteral("btPrev"));
    btNext = new QPushButton(QStringLiteral("Seguinte"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(edDesc);
    texts->addWidget(edURL);
    top->addLayout(texts, 1);
    top->addWidget(btPrev);
    top->addWidget(btNext);
    outer->addLayout(top);
    // After this block WebB is never null, so openUrl and webLoadFinished use it without a check.
    // With the label in its place, setProperty("url") only adds a dynamic property and nothing
    // loads.
    WebB = CreateWebView(this);
    if (!WebB) {
        auto* missing =
            new QLabel(QStringLiteral("O navegador de páginas não está disponível nesta "
                                      "instalação do Vevez."),
                       this);
        missing->setAlignment(Qt::AlignCenter);
        WebB = missing;
    }
    WebB->setObjectName(QStringLiteral("WebB"));
    outer->addWidget(WebB, 1);
    auto* bottom = new QHBoxLayout;
    lbLoad = new QLabel(this);
    lbLoad->setObjectName(QStringLiteral("lbLoad"));
    BitBtn1 = new QPushButton(QStringLiteral("Fechar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bottom->addWidget(lbLoad, 1);
    bottom->addWidget(BitBtn1);
    outer->addLayout(bottom);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->addWidget(new QLabel(QStringLiteral("Vevez"), SB));
    outer->addWidget(SB);

    connect(btPrev, &QPushButton::clicked, this, [this] { step(-1); });
    connect(btNext, &QPushButton::clicked, this, [this] { step(1); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // The view is known here by its meta-object only (it comes from the module).
    if (WebB->metaObject()->indexOfSignal("loadStarted()") >= 0) {
        connect(WebB, SIGNAL(loadStarted()), this, SLOT(webLoadStarted()));
        connect(WebB, SIGNAL(loadFinished(bool)), this, SLOT(webLoadFinished(bool)));
    }
    resize(1000, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TFBrowseNet::~TFBrowseNet() = default;

void TFBrowseNet::webLoadStarted()
{
    lbLoad->setText(QStringLiteral("A carregar a página..."));
}

// ok true clears the text; false names the address the view reports in its url property.
void TFBrowseNet::webLoadFinished(bool ok)
{
    // A page that does not load says so here, instead of an empty window.
    lbLoad->setText(ok ? QString()
                       : QStringLiteral("Não foi possível abrir a página \"%1\".")
                             .arg(WebB->property("url").toUrl().toString()));
}

void TFBrowseNet::openUrl(const QString& url)
{
    WebB->setProperty("url", QUrl::fromUserInput(url));
}

void TFBrowseNet::showChangedPages()
{
    // The list is a snapshot: pages marked changed later do not appear until this is called again.
    // With no pages, nothing is opened and the buttons stay visible but do nothing, because step
    // returns early.
    mPages = ChangedInternetFavourites(mDb);
    btPrev->setVisible(true);
    btNext->setVisible(true);
    if (!mPages.isEmpty())
        showRow(0);
}

void TFBrowseNet::showPage(const QString& descricao, const QString& url)
{
    // Emptying mPages turns step into a no-op, so a stray click cannot switch back to the list.
    // mPosition is not reset.
    mPages.clear();
    btPrev->setVisible(false);
    btNext->setVisible(false);
    edDesc->setText(u' ' + descricao);
    edURL->setText(u' ' + url);
    openUrl(url);
}

void TFBrowseNet::showRow(int index)
{
    // Precondition: index is within mPages. The page is marked seen as soon as it is shown,
    // whether or not it loads.
    mPosition = index;
    const ChangedPage& page = mPages[index];
    edDesc->setText(u' ' + page.descricao);
    edURL->setText(u' ' + page.url);
    openUrl(page.url);
    MarkInternetFavouriteSeen(mDb, page.star, page.descricao);
}

void TFBrowseNet::step(int delta)
{
    if (mPages.isEmpty())
        return;
    // At either end the page shown is shown again.
    showRow(std::clamp(mPosition + delta, 0, int(mPages.size()) - 1));
}

} // namespace vevez
