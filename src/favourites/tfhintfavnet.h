#pragma once

#include "widgets/cornernotice.h"

class QLabel;

// "Favoritas Actualizadas!": the notice that slides up in the corner of the screen when
// the watcher found changed pages, with an optional sound; it closes by itself after
// ten seconds. "Ver Favoritas" asks for the changed pages to be shown.

namespace vevez {

class TFHint_FavNet : public CountNotice
{
    Q_OBJECT
public:
    TFHint_FavNet(int count, const QString& soundFile, QWidget* parent = nullptr);
    ~TFHint_FavNet() override;

    QLabel* imgHint = nullptr;
};

// The text under the count: one page or several.
QString FavNetNoticeText(int count);

} // namespace vevez
