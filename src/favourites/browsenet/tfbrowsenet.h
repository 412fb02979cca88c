#pragma once

#include "favourites/favnet.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Favoritas - Internet": a browser window that shows one internet favourite, or visits
// every changed one in turn ("Anterior" / "Seguinte"), clearing each one's mark as it
// is shown.

namespace vevez {

class TFBrowseNet : public QDialog
{
    Q_OBJECT
public:
    explicit TFBrowseNet(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFBrowseNet() override;

    // Changed-pages mode: the pages marked changed now (read once).
    void showChangedPages();
    // Single-page mode.
    void showPage(const QString& descricao, const QString& url);

    int position() const { return mPosition; }
    int pageCount() const { return int(mPages.size()); }

    QLineEdit *edDesc = nullptr, *edURL = nullptr;
    QPushButton *btPrev = nullptr, *btNext = nullptr, *BitBtn1 = nullptr;
    // The web view (from the module that holds the web engine).
    QWidget* WebB = nullptr;
    QLabel* lbLoad = nullptr;
    QStatusBar* SB = nullptr;

private slots:
    void webLoadStarted();
    void webLoadFinished(bool ok);

private:
    void openUrl(const QString& url);
    void showRow(int index);
    void step(int delta);

    QSqlDatabase mDb;
    QList<ChangedPage> mPages;
    int mPosition = -1;
};

// Chromium's sandbox cannot run as root: turned off then, and only then. Call before
// the application object is made.
void PrepareWebEngine();

} // namespace vevez
