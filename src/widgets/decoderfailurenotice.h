#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vevez {

// What stands beside a photo whose reading made the decoder fail, in the details column
// and in the viewer: why (the sentence the user is told and the reason, wrapped) and
// "Tentar ler de novo". Hidden until a reason is shown. Object names: the notice
// "PanelDecoderFailure", its text "lbDecoderFailure", its button "btReadAgain".
class DecoderFailureNotice : public QWidget
{
    Q_OBJECT
public:
    // Vertical puts the button under the text (a narrow column), horizontal beside it.
    explicit DecoderFailureNotice(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Shows the notice with the text, its button ready.
    void showReason(const QString& text);

    QLabel* text() const { return mText; }
    QPushButton* button() const { return mButton; }

signals:
    // The button was pressed; it stays disabled until the notice is shown again.
    void readAgainClicked();

private:
    QLabel* mText;
    QPushButton* mButton;
};

} // namespace vevez
