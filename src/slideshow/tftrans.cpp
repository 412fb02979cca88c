/*
 * Plays a slideshow as a modal, borderless dialog over a screen's work area. Run reads the
 * settings, shows the key help and enters exec. The first showEvent calls FormShow, which builds
 * the SlidePlayerRules from the photo list or from a document, starts any music and arms
 * TimerStart. After 10 ms, TimerStartTimer creates the prefetcher and runs the first Step. Each
 * Step takes the next SlideStep from the rules, runs its transition and prefetches the following
 * photo. Clicks and keys feed the same rules, and Escape or a final step calls Finish, whose
 * mEnding flag stops later steps.
 */
#include "tftrans.h"

#include "brightness.h"
#include "browse/viewer/photoprefetcher.h"
#include "core/formats.h"
#include "platform/imagereader.h"
#include "slidemusic.h"
#include "slidepictureview.h"
#include "transitions.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace vevez::slideshow {

QString TFTrans::KeyHelpText()
{
    return QStringLiteral("Durante a apresentação:\n\nTecla \"Escape\" - Termina apresentação.\n"
                          "Tecla \"P\" - Activa/desactiva o modo de pausa.\n"
                          "Tecla \"A\" - Activa/desactiva o modo apresentação automático.\n"
                          "Tecla \"+\" - Aumenta luminosidade.\n"
                          "Tecla \"-\" - Diminui luminosidade.\n"
                          "Clicar na foto - Passa à seguinte sem esperar pela transição.");
}

TFTrans::TFTrans(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTrans"));
    setWindowTitle(QStringLiteral("Vevez"));
    setStyleSheet(QStringLiteral("#FTrans { background: black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ITView = new SlidePictureView(this);
    ITView->setObjectName(QStringLiteral("ITView"));
    layout->addWidget(ITView);
    ITView->installEventFilter(this);
    MPlayerSlides = new SlideMusic(this);
    MPlayerSlides->setObjectName(QStringLiteral("MPlayerSlides"));
    TimerStart = new QTimer(this);
    TimerStart->setObjectName(QStringLiteral("TimerStart"));
    TimerStart->setInterval(10);
    TimerStart->setSingleShot(true);
    TimerImages = new QTimer(this);
    TimerImages->setObjectName(QStringLiteral("TimerImages"));
    TimerImages->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early
    connect(TimerStart, &QTimer::timeout, this, &TFTrans::TimerStartTimer);
    connect(TimerImages, &QTimer::timeout, this, &TFTrans::Step);
    connect(ITView, &SlidePictureView::clicked, this, &TFTrans::ITViewClick);
    // The default box has only an OK button, and its answer is ignored.
    message = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QStringLiteral("Vevez"), text, QMessageBox::Ok, this);
        box.exec();
    };
    // The box comes from TimerStartTimer as the longer side of the play area; for example, 1920 x
    // 1040 gives 1920.
    decode = [](const QString& file, int box) {
        platform::ImageReadRequest request;
        request.size = box;
        request.quality = false; // an embedded preview as large as the screen will do
        return platform::LoadWithImageLibrary(file, request);
    };
    random = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
}

TFTrans::~TFTrans() = default;

bool TFTrans::musicPlaying() const
{
    return MPlayerSlides->isPlaying();
}

int TFTrans::Run()
{
    mSettings = ReadPlayerSettings(IniFileName);
    QApplication::beep();
    message(QMessageBox::Information, KeyHelpText());
    // Borderless and on top of everything, over the whole work area. Set before the
    // window is shown: changing the flags of a shown modal window would end it.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setGeometry(WorkArea());
    return exec();
}

void TFTrans::showEvent(QShowEvent* event)
{
    // showEvent can run again when the window is shown again, so the guard keeps FormShow to one
    // run.
    QDialog::showEvent(event);
    if (mShownOnce)
        return;
    mShownOnce = true;
    FormShow();
}

void TFTrans::FormShow()
{
    if (DocumentPath.isEmpty()) {
        mRules = std::make_unique<SlidePlayerRules>(PhotoList, mSettings, random);
    } else {
        SlideDocument document;
        QString error;
        // After a failed read, the rules are still built from whatever the document holds, so an
        // empty result reaches the count check below and closes the player.
        if (!ReadSlideDocument(DocumentPath, &document, &error))
            message(QMessageBox::Critical, error);
        mRules = std::make_unique<SlidePlayerRules>(document, mSettings, random);
        if (document.photos.isEmpty())
            message(QMessageBox::Critical, QStringLiteral("Não existem fotos a apresentar."));
        else if (IsSlideMusic(document.music))
            MPlayerSlides->play(document.music); // no sound device: the show goes on silently
    }
    if (mRules->count() == 0) {
        // Nothing to show: close rather than leave a black screen waiting for Escape.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    TimerStart->start();
}

QRect TFTrans::WorkArea() const
{
    QScreen* screen = TargetScreen ? TargetScreen : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TFTrans::TimerStartTimer()
{
    TimerStart->stop();
    // The work area is applied again now that the window is shown, so the sizes read next come
    // from the shown window.
    setGeometry(WorkArea());
    // expandedTo keeps the larger of each dimension. Using the longest side as the decode box lets
    // a photo of either orientation fill the area.
    const QSize area = ITView->size().expandedTo(size());
    const int box = std::max(area.width(), area.height());
    mPrefetcher = std::make_unique<PhotoPrefetcher>(
        [decode = decode, box](const QString& file) { return decode(file, box); }, 3);
    mPrefetcher->setFitTarget(area, ResampleFilter::Triangle);
    Step();
}

void TFTrans::PrefetchNext()
{
    if (!mRules || !mPrefetcher)
        return;
    const int next = mRules->nextPosition();
    // A negative position means there is no following step, so nothing is warmed or fetched.
    if (next < 0)
        return;
    // The first frame of the next transition should cost no more than the others.
    QThreadPool::globalInstance()->start([effect = mRules->upcomingEffect(),
                                          size = ITView->size()] { WarmTransition(effect, size); });
    const QString file = mRules->photos().value(next);
    // Keeping only the next file drops every other decoded photo. A file that is unsupported or
    // missing is kept in the list but never fetched.
    QStringList keep{file};
    if (IsSupportedImage(file) && QFileInfo(file).isFile())
        mPrefetcher->prefetch(file);
    mPrefetcher->keepOnly(keep);
}

QImage TFTrans::PhotoFor(const SlideStep& step)
{
    if (step.photo.isEmpty() || !IsSupportedImage(step.photo) || !QFileInfo(step.photo).isFile())
        return {};
    // A photo that is ready before take() counts towards stepsDecodedAhead.
    if (mPrefetcher->isReady(step.photo))
        ++mDecodedAhead;
    const DecodedPhoto decoded = mPrefetcher->take(step.photo);
    // The copy fitted to the play area is preferred, and the full decode is the fallback.
    const QImage& picture = decoded.fitted.isNull() ? decoded.picture : decoded.fitted;
    return Brightened(picture, step.brightness);
}

void TFTrans::Step()
{
    if (!mRules || mEnding)
        return;
    const std::optional<SlideStep> step = mRules->step();
    if (!step)
        return; // paused
    // The interval runs from the start of the step, so the work of a step does not
    // add up into a late show.
    TimerImages->setInterval(mSettings.intervalMs);
    // In manual mode the timer is stopped, so only a click or a key moves the show on.
    if (mRules->automatic())
        TimerImages->start();
    else
        TimerImages->stop();
    ITView->setCursor(Qt::WaitCursor);
    ++mSteps;
    ITView->setFitToView(step->fit);
    const QImage photo = PhotoFor(*step);
    // A position without a readable photo keeps the previous picture, and the
    // transition runs over it.
    const QImage next = photo.isNull() ? ITView->picture() : photo;
    // Raising the window and focusing the view at every step keeps key presses going to the view,
    // where eventFilter catches them.
    raise();
    activateWindow();
    ITView->setFocus();
    ITView->runTransition(next, step->effect, step->durationMs);
    // The prefetch runs after step(), so nextPosition already names the photo that follows this
    // one.
    PrefetchNext();
    ITView->setCursor(Qt::PointingHandCursor);
    if (step->endAfter)
        Finish();
}

void TFTrans::ITViewClick()
{
    // Clicks are ignored while the show is paused. The timer is stopped so that Step restarts it
    // with a full interval.
    if (!mRules || mRules->paused())
        return;
    TimerImages->stop();
    Step();
}

void TFTrans::Finish()
{
    // mEnding is set first, so a timeout that is already queued finds Step returning at once.
    mEnding = true;
    TimerImages->stop();
    MPlayerSlides->stop();
    // The accept is queued because Finish is called from inside Step and keyPressEvent.
    QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

void TFTrans::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Finish();
        return;
    }
    const QString text = event->text();
    // Only the first character of the text reaches the rules, so keys without text only affect the
    // timer below.
    if (mRules && !text.isEmpty())
        mRules->key(text.at(0));
    if (mRules && mRules->automatic()) {
        // A running timer is left alone, so a key such as "+" in automatic mode does not restart
        // the countdown.
        if (!TimerImages->isActive())
            TimerImages->start(mSettings.intervalMs);
    } else {
        TimerImages->stop();
    }
}

bool TFTrans::eventFilter(QObject* watched, QEvent* event)
{
    // The view holds the focus after each Step, so its key presses are sent to keyPressEvent here.
    // Returning true keeps the view from handling them as well.
    if (watched == ITView && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vevez::slideshow
