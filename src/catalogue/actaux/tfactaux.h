#pragma once

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTimer;
class QWidget;

// "Actualização da base de dados": the progress window of the index update. The scan
// starts when the window is first shown; "Cancelar" stops it, "Sair" closes the window.

namespace vevez {

class Catalogue;
class IndexUpdate;

class TFActAux : public QDialog
{
    Q_OBJECT
public:
    explicit TFActAux(Catalogue* catalogue, QWidget* parent = nullptr);
    ~TFActAux() override;

    void setStartFolder(const QString& folder) { mFolder = folder; }
    IndexUpdate* job() const { return mJob.get(); }
    // Where the information messages go; a message box by default.
    void setMessageSink(std::function<void(QMessageBox::Icon, const QString&)> sink)
    {
        mMessage = std::move(sink);
    }

    QLabel *lbFolder = nullptr, *lbFile = nullptr, *lbTotFiles = nullptr, *lbNewFiles = nullptr,
           *lbDiscSpace = nullptr, *lbTotDB = nullptr, *imgThumb = nullptr;
    QPushButton *btCancel = nullptr, *btSair = nullptr;
    QStatusBar* SB = nullptr;
    QLabel* mStatusPanels[2] = {};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void begin();
    void showCounters();
    void scanFinished(bool cancelled);
    void btCancelClick();
    void report(QMessageBox::Icon icon, const QString& text);

    Catalogue* mCatalogue;
    std::unique_ptr<IndexUpdate> mJob;
    QString mFolder;
    bool mStarted = false;
    QTimer* mLabelTimer = nullptr;
    std::function<void(QMessageBox::Icon, const QString&)> mMessage;
};

// Stops a timer for the length of a command and puts it back as it was.
class TimerPause
{
public:
    explicit TimerPause(QTimer* timer);
    ~TimerPause();
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer* mTimer;
    bool mWasActive = false;
};

// The folder dialog "Pastas": picks an existing folder (with a "Criar pasta" button).
// Empty when cancelled.
QString ChooseFolder(QWidget* parent, const QString& statusText, const QString& startFolder);

} // namespace vevez
