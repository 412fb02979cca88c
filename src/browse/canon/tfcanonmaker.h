#pragma once

#include <QDialog>

class QTreeWidget;
class QPushButton;
class QStatusBar;

namespace vevez {

// "Dados complementares": the Canon maker-note settings of the photo shown in the
// details panel, rebuilt each time the window becomes active.
class TFCanonMaker : public QDialog
{
    Q_OBJECT

public:
    explicit TFCanonMaker(QWidget* parent = nullptr);

    void setFile(const QString& file) { mFile = file; }
    // Empties the list and fills it from the current file.
    void FormActivate();

    QTreeWidget* ListView1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    QString mFile;
};

} // namespace vevez
