/*
 * Runs a TransferJob behind a modal progress window. RunTransfer builds the window first, so the
 * job's progress and finished signals are connected before start() runs; when start() fails the
 * report comes back without the window being shown. Otherwise exec() blocks until the job's
 * finished signal closes the window. The button, the close box and Esc only ask the job to cancel;
 * the window stays open until the job finishes.
 */
#include "copyprogress.h"

#include "browse/fileops/transferjob.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vevez {

QString CopyProgressTitle(const QString& description, const QString& destination)
{
    return QStringLiteral("A copiar ficheiros, de \"") + description +
           QStringLiteral("\" para \"") + destination + u'"';
}

TFCopyProgress::TFCopyProgress(const QString& title, TransferJob* job, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCopyProgress"));
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(title, this);
    caption->setObjectName(QStringLiteral("lbCopyTitle"));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    pbCopy = new QProgressBar(this);
    pbCopy->setObjectName(QStringLiteral("pbCopy"));
    // Range 0 to 1 until the first progress signal; a 0 to 0 range would make the bar show a busy
    // indicator.
    pbCopy->setRange(0, 1);
    pbCopy->setValue(0);
    layout->addWidget(pbCopy);
    btCancelCopy = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelCopy->setObjectName(QStringLiteral("btCancelCopy"));
    layout->addWidget(btCancelCopy, 0, Qt::AlignHCenter);
    // Wide enough for the title bar to show the whole title, within a screen's width.
    QFont titleFont = font();
    titleFont.setBold(true);
    // The title's bold width plus 140, held between 380 and 900: a 300 px title gives 440, a 200
    // px title gives 380.
    setMinimumWidth(std::clamp(QFontMetrics(titleFont).horizontalAdvance(title) + 140, 380, 900));

    connect(btCancelCopy, &QPushButton::clicked, this, [this, job] {
        btCancelCopy->setEnabled(false);
        job->cancel();
    });
    connect(job, &TransferJob::progress, this, [this](int done, int total) {
        // max(total, 1) keeps the range from becoming 0 to 0 when total is 0.
        pbCopy->setRange(0, std::max(total, 1));
        pbCopy->setValue(done);
    });
    connect(job, &TransferJob::finished, this, [this] { done(QDialog::Accepted); });
    mJob = job;
}

void TFCopyProgress::reject()
{
    // The window stays until the worker has stopped; it closes itself then.
    btCancelCopy->setEnabled(false);
    // QDialog::reject is not called, so the window stays open until finished ends exec().
    if (mJob)
        mJob->cancel();
}

TransferReport RunTransfer(QWidget* parent, TransferJob& job, const QString& title,
                           const std::function<bool(TransferJob&)>& start)
{
    TFCopyProgress window(title, &job, parent);
    if (!start(job))
        return job.report();
    window.exec();
    return job.report();
}

} // namespace vevez
