/*
 * Asks for a new link's address and description, and optionally for a thumbnail picked from the
 * screen. On OK with valid input, it asks whether to attach a thumbnail and removes any old
 * thumbnail file. On Yes, captureArea hides the dialog, waits, and lets the user drag an area over
 * a frozen screenshot in ScreenAreaOverlay. StoredCapture then reduces that area and saves it as
 * JPEG to the thumbnail file. mMessage, mAsk and mChooser, when set, replace the warning box, the
 * question box and the overlay.
 */
#include "tfnewlink.h"

#include "browse/resample/resample.h"
#include "favnet.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vevez {

// Converted to RGB888, which drops any alpha. It is resampled with the Mitchell filter only when
// CaptureStoredSize gives another size, then converted again so the result keeps that format.
QImage StoredCapture(const QImage& area)
{
    QImage picture = area.convertToFormat(QImage::Format_RGB888);
    const QSize size = CaptureStoredSize(picture.size());
    if (size != picture.size())
        picture = Resample(picture, size, ResampleFilter::Mitchell)
                      .convertToFormat(QImage::Format_RGB888);
    return picture;
}

ScreenAreaOverlay::ScreenAreaOverlay(const QImage& screen, QWidget* parent)
    : QDialog(parent), mScreen(screen)
{
    setObjectName(QStringLiteral("ScreenCapture"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setToolTip(QStringLiteral("Arraste sobre a área a guardar (Esc cancela)"));
}

void ScreenAreaOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The screenshot is stretched over the whole overlay, then dimmed with a translucent black
    // layer.
    painter.drawImage(rect(), mScreen);
    // The screen dimmed, the chosen area at full brightness with its outline.
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    const QRect chosen = area();
    if (!chosen.isEmpty()) {
        painter.drawImage(chosen, mScreen, chosen);
        painter.setPen(QPen(QColor(255, 200, 0), 2, Qt::DashLine));
        // Shrunk by one pixel so the outline falls inside the chosen area.
        painter.drawRect(chosen.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawText(chosen.bottomLeft() + QPoint(4, 16),
                         QStringLiteral("%1 x %2").arg(chosen.width()).arg(chosen.height()));
    } else {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter,
                         QStringLiteral("Arraste o rato sobre a área a guardar como miniatura.\n"
                                        "Esc cancela."));
    }
}

void ScreenAreaOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mDragging = true;
    // A drag starts as a 1x1 rectangle at the press point.
    mArea = QRect(event->position().toPoint(), QSize(1, 1));
    update();
}

void ScreenAreaOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!mDragging)
        return;
    mArea.setBottomRight(event->position().toPoint());
    update();
}

void ScreenAreaOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mDragging || event->button() != Qt::LeftButton)
        return;
    mDragging = false;
    mArea.setBottomRight(event->position().toPoint());
    // Clipped to the screenshot so the chosen area never reaches outside the image.
    mArea = area().intersected(QRect(QPoint(0, 0), mScreen.size()));
    // Needs at least 3x3 pixels. A click or tiny drag keeps the overlay open for another try.
    if (mArea.width() > 2 && mArea.height() > 2)
        accept();
    else
        update();
}

void ScreenAreaOverlay::keyPressEvent(QKeyEvent* event)
{
    // Only Esc cancels; other keys are ignored.
    if (event->key() == Qt::Key_Escape)
        reject();
}

TFNewLink::TFNewLink(const QString& thumbFile, QWidget* parent)
    : QDialog(parent), mThumbFile(thumbFile)
{
    setObjectName(QStringLiteral("FNewLink"));
    setWindowTitle(QStringLiteral("Nova ligação ..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint);
    auto* outer = new QVBoxLayout(this);
    auto* gbURL = new QGroupBox(QStringLiteral(" Endereço (URL) "), this);
    edURL = new QLineEdit(gbURL);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->setPlaceholderText(QStringLiteral("https://"));
    (new QVBoxLayout(gbURL))->addWidget(edURL);
    auto* gbDesc = new QGroupBox(QStringLiteral(" Descrição "), this);
    edDesc = new QLineEdit(gbDesc);
    edDesc->setObjectName(QStringLiteral("edDesc"));
    edDesc->setMaxLength(250);
    (new QVBoxLayout(gbDesc))->addWidget(edDesc);
    outer->addWidget(gbURL);
    outer->addWidget(gbDesc);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btIniciar = new QPushButton(QStringLiteral("&OK"), this);
    btIniciar->setObjectName(QStringLiteral("btIniciar"));
    btIniciar->setDefault(true);
    btCancela = new QPushButton(QStringLiteral("&Cancelar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    buttons->addWidget(btIniciar);
    buttons->addWidget(btCancela);
    outer->addLayout(buttons);
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    SB->addWidget(new QLabel(QStringLiteral("Vevez"), SB));
    outer->addWidget(SB);
    // Width fixed at 420, with the height taken from the layout's size hint.
    setFixedSize(420, sizeHint().height());
    connect(btIniciar, &QPushButton::clicked, this, &TFNewLink::btIniciarClick);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFNewLink::url() const
{
    return edURL->text().trimmed();
}

QString TFNewLink::description() const
{
    return edDesc->text().trimmed();
}

void TFNewLink::btIniciarClick()
{
    // Bad input is said here, with the window still open and nothing lost.
    QString problem;
    const QUrl address(url());
    if (description().isEmpty())
        problem = QStringLiteral("Escreva uma descrição para a nova Favorita.");
    else if (!address.isValid() ||
             (address.scheme() != QStringLiteral("http") &&
              address.scheme() != QStringLiteral("https")) ||
             address.host().isEmpty())
        problem = QStringLiteral("O endereço \"%1\" não é válido.\nEscreva um endereço "
                                 "completo, começado por http:// ou https://.")
                      .arg(url());
    if (!problem.isEmpty()) {
        if (mMessage)
            mMessage(problem);
        else
            QMessageBox::warning(this, windowTitle(), problem);
        return;
    }
    const QMessageBox::StandardButton answer =
        mAsk ? mAsk(QStringLiteral("Juntar miniatura?"))
             : QMessageBox::question(this, windowTitle(), QStringLiteral("Juntar miniatura?"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, or closing the box, leaves the dialog open and the thumbnail file untouched.
    if (answer != QMessageBox::Yes && answer != QMessageBox::No)
        return;
    // Removed for both Yes and No, so a cancelled capture or a No never leaves an earlier
    // thumbnail behind.
    QFile::remove(mThumbFile);
    if (answer == QMessageBox::Yes) {
        const QImage area = captureArea();
        // A null picture comes from a cancelled overlay or a missing screen. The link is then
        // accepted without a thumbnail.
        if (!area.isNull()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            StoredCapture(area).save(mThumbFile, "JPEG", 80);
            QApplication::restoreOverrideCursor();
        }
    }
    accept();
}

QImage TFNewLink::captureArea()
{
    // Out of the way while the user brings the page into view.
    hide();
    // A local event loop waits mDelayMs while still handling events, giving the user time to bring
    // the page into view.
    QEventLoop wait;
    QTimer::singleShot(mDelayMs, &wait, &QEventLoop::quit);
    wait.exec();
    QImage area;
    if (mChooser) {
        area = mChooser();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Window id 0 grabs the whole primary screen.
        const QImage shot = screen->grabWindow(0).toImage();
        ScreenAreaOverlay overlay(shot);
        overlay.setGeometry(screen->geometry());
        overlay.showFullScreen();
        if (overlay.exec() == QDialog::Accepted)
            area = overlay.picture();
    }
    // Shown again whether or not an area was chosen.
    show();
    return area;
}

} // namespace vevez
