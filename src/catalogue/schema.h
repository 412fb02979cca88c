#pragma once

#include <QStringList>

#include <vector>

namespace vevez {

// Schema changes in order: migration i brings a catalogue from user_version i to i + 1.
// Later changes (new columns, indexes) are added at the end, never edited in place.
const std::vector<QStringList>& SchemaMigrations();

// The CREATE TABLE statement of the photo index (AuxThumb), built from kExifColumns.
QString AuxThumbTableStatement();

} // namespace vevez
