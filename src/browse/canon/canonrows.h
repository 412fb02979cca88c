#pragma once

#include "platform/makernotes.h"

#include <QList>
#include <QString>

// The rows of "Dados complementares": Canon camera settings in readable words.

namespace vevez {

struct CanonRow
{
    QString label; // "Tag Name"
    QString value; // "Valor"
    bool operator==(const CanonRow&) const = default;
};

// Empty when the note is not present. A coded value outside its list adds no row; each
// set bit of the two bit-flag items adds a row of its own under the same label.
QList<CanonRow> CanonMakerRows(const platform::CanonMakerNote& note);

} // namespace vevez
