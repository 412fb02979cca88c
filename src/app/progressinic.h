#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

// The small window that reports the start-up steps.

namespace vevez {

class TFProgressInic : public QWidget
{
    Q_OBJECT
public:
    explicit TFProgressInic(QWidget* parent = nullptr);

    // The three values the window shows; Refresh applies them.
    int maximum = 0;
    int position = 0;
    QString text;

    // Puts the values on screen and lets pending window messages run, so the steps are
    // seen while start-up work blocks the loop.
    void Refresh();

    QLabel* lb = nullptr;
    QProgressBar* g = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vevez
