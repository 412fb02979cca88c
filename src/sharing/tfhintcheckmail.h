#pragma once

#include "widgets/cornernotice.h"

namespace vevez {

// The new-mail notice: rises from the bottom right corner of the screen with the number of
// messages waiting (and the chosen sound), offers to open the mail window and closes by
// itself after ten seconds.
class TFHint_CheckMail : public CountNotice
{
    Q_OBJECT

public:
    TFHint_CheckMail(const QString& settingsFile, int count, QWidget* parent = nullptr);
};

// "Mensagem de Correio nova!" for one, "Mensagens de Correio novas!" otherwise.
QString NewMailText(int count);

} // namespace vevez
