#pragma once

#include <QDialog>
#include <QMessageBox>

#include <atomic>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

// "Corrigir ligações de Favoritas": photo and music favourites whose file is gone are
// looked for by name under StartFolder (one walk of the tree per pass) and moved to
// where their file is now; those not found may be removed.

namespace vevez {

class Catalogue;

class TFCorrigeFav : public QDialog
{
    Q_OBJECT
public:
    TFCorrigeFav(Catalogue* catalogue, const QString& settingsFile, QWidget* parent = nullptr);
    ~TFCorrigeFav() override;

    void setMessageSink(std::function<void(QMessageBox::Icon, const QString&)> sink)
    {
        mMessage = std::move(sink);
    }
    // Whether a run is walking the folders now.
    bool isRunning() const { return mRunning; }

    QGroupBox* gb = nullptr;
    QLineEdit* StartFolder = nullptr;
    QToolButton* btStartFolder = nullptr;
    QLabel* lb = nullptr;
    QCheckBox* dxRemover = nullptr;
    QPushButton *btCancela = nullptr, *btIniciar = nullptr;
    QStatusBar* SB = nullptr;
    QLabel* mStatusPanels[2] = {};

    void btIniciarClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void btCancelaClick();
    void report(QMessageBox::Icon icon, const QString& text);

    Catalogue* mCatalogue;
    QString mSettingsFile;
    std::function<void(QMessageBox::Icon, const QString&)> mMessage;
    std::atomic<bool> mCancel{false};
    bool mRunning = false;
};

} // namespace vevez
