#pragma once

#include "browse/fileops/fileops.h"

#include <QDialog>
#include <QString>

#include <functional>

class QProgressBar;
class QPushButton;

// The progress window of "Exportar" and "Colar": the copying runs on a worker while
// this window shows how far it is; "Cancelar" stops it before the next file.

namespace vevez {

class TransferJob;

// "A copiar ficheiros, de "<where from>" para "<destination>""
QString CopyProgressTitle(const QString& description, const QString& destination);

class TFCopyProgress : public QDialog
{
    Q_OBJECT
public:
    TFCopyProgress(const QString& title, TransferJob* job, QWidget* parent = nullptr);

    QProgressBar* pbCopy = nullptr;
    QPushButton* btCancelCopy = nullptr;

protected:
    void reject() override; // the close box and Esc cancel like the button

private:
    TransferJob* mJob = nullptr;
};

// Starts the job with start() and shows the window until it has finished. The job's
// question about existing destinations is asked over the window.
TransferReport RunTransfer(QWidget* parent, TransferJob& job, const QString& title,
                           const std::function<bool(TransferJob&)>& start);

} // namespace vevez
