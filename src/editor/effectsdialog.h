#pragma once

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QListWidget;
class QSlider;

// "Filtros (Pré-visualizar)": a list of effects with their strength, shown live on a
// reduced copy of the picture beside the original; the chosen effect is applied to the
// whole picture when the dialog is confirmed.

namespace vevez::editor {

struct Effect
{
    QString name;
    int minimum, maximum, initial; // the strength slider; equal bounds: no strength
    std::function<QImage(const QImage&, int strength)> apply;
};
// The effects the dialog offers, in its list's order.
const QList<Effect>& PreviewEffects();

class EffectsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EffectsDialog(const QImage& picture, QWidget* parent = nullptr);

    bool hasEffect() const;
    // The chosen effect with the chosen strength on any picture.
    QImage apply(const QImage& picture) const;
    QImage preview() const { return mPreview; }

    QListWidget* lbEffects = nullptr;
    QSlider* tbStrength = nullptr;

private:
    void refresh();

    QImage mSmall;
    QImage mPreview;
    QLabel* mBefore = nullptr;
    QLabel* mAfter = nullptr;
    QLabel* mStrengthText = nullptr;
};

} // namespace vevez::editor
